// What a shot's caller may learn while the shot loop runs: the few moments at
// which a stone's motion changes or a stone leaves play. Between them every
// stone follows its closed-form motion (physics/motion_law.h), so these
// moments and the motions are the whole story of the shot. Simulation runs
// without an observer; the shot loop does the same work either way.
#pragma once

namespace physics {

struct Scene;

class ShotObserver {
 public:
  // The stones as the shot starts, the thrown one just released.
  virtual void started(const Scene& scene) = 0;
  // Stones i and j touched at time t and exchanged an impulse; the scene
  // holds their motions from t on.
  virtual void collided(double t, int i, int j, const Scene& scene) = 0;
  // Moving stone i reached a line at time t and left play.
  virtual void left_play(double t, int i) = 0;
  // From time t nothing can touch moving stone i, and its path takes it over
  // a line: it leaves play where its motion first reaches one.
  virtual void leaves_play_untouched(double t, int i) = 0;
  // Stone i (the thrown stone, short of the far hog line) leaves play where
  // it came to rest.
  virtual void removed_at_rest(int i) = 0;

 protected:
  ~ShotObserver() = default;
};

}  // namespace physics
