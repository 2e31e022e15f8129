// The records that cross between the player, the referee and the simulator
// library, and the library's five C exports. The layout is an interface:
// little-endian, 4-byte alignment, every size and offset pinned below.
#pragma once

// The header is C as well as C++: players may be written in either.
#include <stddef.h>
#include <stdint.h>

#include "curlsim/version.h"  // CURLSIM_VERSION_MAJOR, _MINOR, _PATCH, _STRING

// The library's work cap on one shot: at most this many steps, whatever the
// input (see the result -2 of Simulation below).
#define CURLSIM_WORK_CAP_STEPS 5000

#ifdef __cplusplus
extern "C" {
#endif

// One stone's position in sheet coordinates (metres). A stone out of play,
// or not yet thrown, is stored at (0, 0).
typedef struct StonePosition {
  float x;
  float y;
} StonePosition;

// One position of an end. Stone i is the i-th stone thrown in the end and
// belongs to side i mod 2; the side to throw next is shot_num mod 2.
typedef struct GameState {
  int32_t shot_num;        // shots played in this end: index of the next stone
  int32_t current_end;     // end being played, 0 to 9
  int32_t last_end;        // last end of the game, same numbering
  int32_t end_scores[10];  // score of each end
  uint8_t turn_flag;       // 1 for the team that throws the last stone of the end
  uint8_t padding[3];
  StonePosition stones[16];
} GameState;

// Where a shot should come to rest, and its curl (0 or 1).
typedef struct ShotTarget {
  float x;
  float y;
  uint8_t curl;
} ShotTarget;

// The release velocity of a shot (metres per second) and its curl (0 or 1).
typedef struct ShotVelocity {
  float vx;
  float vy;
  uint8_t curl;
} ShotVelocity;

// The release velocity whose stone, with nothing in the way, rests at the
// target. Returns 1; returns 0 and writes a zero velocity with the given curl
// for a target that is not finite (or a null output).
int CreateShot(ShotTarget target, ShotVelocity* velocity);

// Plays one shot on *state and overwrites it with the position after the
// shot. error: standard deviation of the execution error in metres (0 plays
// the velocity exactly). seed: 0 continues the library's own generator, any
// other value restarts it. time_limit_ms: -1 runs until every stone rests,
// t >= 0 stops t ms after the release.
//
// Returns the number of collisions, or
//   -1  the arguments cannot be simulated (a null state, shot_num outside 0
//       to 15, a velocity that is not finite, a negative or non-finite error,
//       a time limit below -1); the state is left exactly as it was;
//   -2  the shot reached the library's work cap (5000 steps or 5000
//       collisions; the longest shot of play seen took 4034 steps and 3997
//       collisions): every stone was stopped where it was, as by a time
//       limit, and the state is written.
//
// Overlapping stones: stones whose centres lie closer than two radii less
// 1e-5 m (more than the rounding of float coordinates; no shot of the library
// leaves stones so) pass through each other, exchanging nothing, until they
// have come apart; with every other stone they collide as usual. A pair with
// a stone that was given overlapping exchanges at most three impulses in one
// shot (a fourth would be one stone pushing the other at walking pace);
// after that the two no longer touch in that shot. Stones given apart keep
// every contact, but two stones that both move slower than 1e-5 m/s (friction
// stops either within 4e-11 m) exchange no impulse. So every call ends after
// bounded work, momentum is kept in every contact, and no contact adds energy.
//
// Threads: calls with error 0 and seed 0 share no state and may run in
// parallel; a call that draws from the generator (error above 0) or
// restarts it (seed other than 0) may not run alongside another such call.
// The same holds for PerturbShot; CreateShot keeps no state and is safe from
// any number of threads. A player that samples the execution error on
// several threads draws it with a generator of its own and plays each
// sample with error 0 and seed 0, or plays its samples with SimulationBatch,
// whose shots draw from their own seeds.
int Simulation(GameState* state, ShotVelocity shot, float error, uint32_t seed,
               int32_t time_limit_ms);

// Writes the velocity that Simulation would actually play for these
// arguments. Returns 1, or 0 (writing shot unchanged) for refused arguments.
int PerturbShot(ShotVelocity shot, float error, uint32_t seed, ShotVelocity* played);

// The motion of a shot, as SimulationMotion reports it.
//
// A frame: where the sixteen stones are at one moment of simulated time,
// in seconds after the release. A stone out of play, not yet thrown, or
// removed by then is at (0, 0), as in GameState.
typedef struct MotionFrame {
  float time;
  StonePosition stones[16];
} MotionFrame;

// What happens to a stone at one instant. Kinds:
#define MOTION_COLLISION 1  // stones `stone` and `other` touch; (x, y) is the point of contact
#define MOTION_REMOVAL 2    // `stone` leaves play; (x, y) is its centre then
#define MOTION_REST 3       // moving `stone` comes to rest; (x, y) is where it rests
typedef struct MotionEvent {
  float time;     // seconds after the release
  int32_t kind;   // MOTION_COLLISION, MOTION_REMOVAL or MOTION_REST
  int32_t stone;  // index of the stone, 0 to 15
  int32_t other;  // for a collision, the other stone's index; else -1
  float x;
  float y;
} MotionEvent;

// Plays a shot exactly as Simulation does (same arguments, same state
// written: the final positions are the same bytes) and reports its motion
// into buffers that the caller provides; the library allocates nothing.
//
// Frames: one every `interval` seconds of simulated time from the release
// (frame k at k * interval, while that is before the shot's end), then one
// at the end: the moment the last stone came to rest or left play, or the
// time limit, or the moment the work cap stopped the stones. The last frame
// holds exactly the positions written to the state. `interval` must be
// finite and above 0.
//
// Events: every collision, every removal from play and every coming to rest
// of a moving stone, in order of time, up to the shot's end. A thrown stone
// removed short of the far hog line comes to rest, then leaves play, at the
// same instant. Stones stopped by a time limit or the work cap make no event.
//
// The first frame_capacity frames and event_capacity events are written
// (a buffer may be null when its capacity is 0); *frame_count and
// *event_count receive how many the whole shot has (at most INT32_MAX).
//
// Returns what Simulation returns, or
//   -3  a buffer was too small: the state is written as by Simulation and
//       the counts say how much room the whole trace needs;
// -1 also for an interval that is not above 0, a negative capacity, or a
// null count; then the state is left as it was and the counts are 0 (when
// they can be written).
int SimulationMotion(GameState* state, ShotVelocity shot, float error, uint32_t seed,
                     int32_t time_limit_ms, float interval, MotionFrame* frames,
                     int32_t frame_capacity, int32_t* frame_count, MotionEvent* events,
                     int32_t event_capacity, int32_t* event_count);

// Plays `count` shots, each on a position of its own, in one call: for
// callers that simulate many shots (sampling the execution error, learning
// from simulated play), which then cross into the library once.
//
// Shot i is played on a GameState whose shot_num is shot_nums[i] and whose
// stones are positions[16 * i] to positions[16 * i + 15], with velocity
// shots[i], error errors[i] and seed seeds[i] (errors or seeds may be null:
// 0 for every shot). Its stones after the shot are written to positions_out
// (same indices; positions_out may be positions itself, not otherwise
// overlap it) and what Simulation returns for it to results[i]. The stones
// and the result are exactly, bit for bit, those of Simulation(&state,
// shots[i], errors[i], seeds[i], time_limit_ms) called alone on that state
// (shot_num then is shot_nums[i] + 1; the other fields play no part).
//
// The error of shot i is drawn from its own seed: a shot with error above 0
// and seed 0, which would continue the library's shared generator, is
// refused (-1, its stones written unchanged). A batch draws nothing from the
// shared generator and keeps no state: batches, and parts of one batch, may
// run on any number of threads at once. The library allocates nothing.
//
// Returns 0, or -1 for a negative count, a time limit below -1, or a null
// array other than errors and seeds while count is above 0 (nothing written).
int SimulationBatch(int32_t count, const int32_t* shot_nums, const StonePosition* positions,
                    const ShotVelocity* shots, const float* errors, const uint32_t* seeds,
                    int32_t time_limit_ms, StonePosition* positions_out, int32_t* results);

#ifdef __cplusplus
}  // extern "C"
#define CURLSIM_LAYOUT(check) static_assert(check, #check)
#define CURLSIM_ALIGNOF alignof
#else
#define CURLSIM_LAYOUT(check) _Static_assert(check, #check)
#define CURLSIM_ALIGNOF _Alignof
#endif

CURLSIM_LAYOUT(sizeof(StonePosition) == 8);
CURLSIM_LAYOUT(sizeof(GameState) == 184);
CURLSIM_LAYOUT(CURLSIM_ALIGNOF(GameState) == 4);
CURLSIM_LAYOUT(offsetof(GameState, shot_num) == 0);
CURLSIM_LAYOUT(offsetof(GameState, current_end) == 4);
CURLSIM_LAYOUT(offsetof(GameState, last_end) == 8);
CURLSIM_LAYOUT(offsetof(GameState, end_scores) == 12);
CURLSIM_LAYOUT(offsetof(GameState, turn_flag) == 52);
CURLSIM_LAYOUT(offsetof(GameState, stones) == 56);
CURLSIM_LAYOUT(sizeof(ShotTarget) == 12);
CURLSIM_LAYOUT(offsetof(ShotTarget, x) == 0);
CURLSIM_LAYOUT(offsetof(ShotTarget, y) == 4);
CURLSIM_LAYOUT(offsetof(ShotTarget, curl) == 8);
CURLSIM_LAYOUT(sizeof(ShotVelocity) == 12);
CURLSIM_LAYOUT(offsetof(ShotVelocity, vx) == 0);
CURLSIM_LAYOUT(offsetof(ShotVelocity, vy) == 4);
CURLSIM_LAYOUT(offsetof(ShotVelocity, curl) == 8);
CURLSIM_LAYOUT(sizeof(MotionFrame) == 132);
CURLSIM_LAYOUT(offsetof(MotionFrame, stones) == 4);
CURLSIM_LAYOUT(sizeof(MotionEvent) == 24);
CURLSIM_LAYOUT(offsetof(MotionEvent, kind) == 4);
CURLSIM_LAYOUT(offsetof(MotionEvent, stone) == 8);
CURLSIM_LAYOUT(offsetof(MotionEvent, other) == 12);
CURLSIM_LAYOUT(offsetof(MotionEvent, x) == 16);
CURLSIM_LAYOUT(offsetof(MotionEvent, y) == 20);

#undef CURLSIM_LAYOUT
#undef CURLSIM_ALIGNOF
