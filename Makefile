# Thin wrapper over CMake presets. Every target installs what it needs first.
SHELL := /bin/bash
SUDO := $(shell [ "$$(id -u)" -eq 0 ] || echo sudo)
# Playing needs a compiler, two libraries and bubblewrap (players run
# isolated); testing needs the rest: the
# test and benchmark libraries, clang (fuzzing, formatting, tidy checks),
# pkg-config (the installed library's test), a browser and a Slurm cluster.
PLAY_PACKAGES := cmake ninja-build g++ libcli11-dev nlohmann-json3-dev bubblewrap
PACKAGES := $(PLAY_PACKAGES) clang libclang-rt-14-dev clang-format clang-tidy libgtest-dev \
            libgmock-dev python3 python3-numpy python3-venv python3-setuptools python3-pip \
            libbenchmark-dev pkgconf binutils ccache slurmctld slurmd slurm-client \
            munge chromium
# Warnings are errors in CI (make test WERROR=ON), not for every user.
WERROR ?= OFF
# Compiles go through ccache when it is there (make deps installs it), with
# paths taken relative to the checkout, so that clones share their objects.
ifneq ($(shell command -v ccache),)
export CMAKE_C_COMPILER_LAUNCHER ?= ccache
export CMAKE_CXX_COMPILER_LAUNCHER ?= ccache
export CCACHE_BASEDIR ?= $(CURDIR)
endif

.PHONY: all deps play-deps build play test test-asan test-tsan lint format bench ladder ladder-ai strength ablation win-table win-table-mixed-doubles strength-mixed-doubles ref-ai regret doubling value-sprt clean

all: build

# Installs the Debian packages that are missing (CI has no terminal: no prompts).
deps: PACKAGES_NEEDED = $(PACKAGES)
play-deps: PACKAGES_NEEDED = $(PLAY_PACKAGES)
deps play-deps:
	@missing=""; \
	for pkg in $(PACKAGES_NEEDED); do dpkg -s $$pkg >/dev/null 2>&1 || missing="$$missing $$pkg"; done; \
	if [ -n "$$missing" ]; then \
	  echo "installing:$$missing"; \
	  $(SUDO) apt-get update -qq && \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $$missing; \
	fi

build: deps
	cmake --preset release -DCURLING_TESTS=ON -DCURLING_BENCH=ON -DCURLING_FUZZ=ON \
	  -DCURLING_WERROR=$(WERROR)
	cmake --build --preset release

# The main job: one full ten-end match of the bundled player against itself,
# its record and its report (a page for any browser). ANALYSE=1 analyses the
# game too (curling-analyse) and writes the analysed report, the analysis in
# match.analysis.jsonl. Built in a folder of its own (build-play/), without
# the tests, so that build/ keeps its tests for ctest.
PLAY_ANALYSE := $(if $(filter 1,$(ANALYSE)),--analyse)
play: play-deps
	cmake --preset play
	cmake --build --preset play --target curling-match curling-player $(if $(PLAY_ANALYSE),curling-analyse)
	./build-play/bin/curling-match --record match.jsonl --report match.html $(PLAY_ANALYSE) $(MATCH_ARGS)
	@echo "report: $(CURDIR)/match.html"

# The research runs below give --seed 1, the seed of the results the README
# quotes, so that they play the same games again.

# The bundled player in a gauntlet against the three baselines, 400 games
# each; then curling-ai's gauntlet (ladder-ai).
ladder: build ladder-ai
	rm -f ladder.jsonl
	./build/bin/curling-tournament --seed 1 --gauntlet --games 400 --results ladder.jsonl \
	  ./build/bin/curling-player ./build/bin/baseline-draw ./build/bin/baseline-random \
	  ./build/bin/baseline-greedy

# curling-ai in a gauntlet against the baselines and the bundled player,
# 100 games each at --move-time 100.
ladder-ai: build
	rm -f ladder-ai.jsonl
	./build/bin/curling-tournament --seed 1 --gauntlet --games 100 --concurrency 2 --results ladder-ai.jsonl \
	  "curling-ai=./build/bin/curling-ai --move-time 100" ./build/bin/baseline-draw \
	  ./build/bin/baseline-random ./build/bin/baseline-greedy ./build/bin/curling-player

# curling-ai's strength at --move-time 200: a sequential test against the
# greedy baseline, 100 games against the bundled player, and 100 games
# against greedy at noise 0 and at noise 0.3. Results in build/strength/.
STRENGTH_AI := curling-ai=./build/bin/curling-ai --move-time 200
strength: build
	mkdir -p build/strength && rm -f build/strength/*.jsonl
	./build/bin/curling-tournament --seed 1 --concurrency 2 --games 1000 --sprt elo0=100,elo1=200 \
	  --results build/strength/greedy-sprt.jsonl "$(STRENGTH_AI)" ./build/bin/baseline-greedy
	./build/bin/curling-tournament --seed 1 --concurrency 2 --games 100 \
	  --results build/strength/player.jsonl "$(STRENGTH_AI)" ./build/bin/curling-player
	./build/bin/curling-tournament --seed 1 --concurrency 2 --games 100 --noise 0 \
	  --results build/strength/greedy-noise-0.jsonl "$(STRENGTH_AI)" ./build/bin/baseline-greedy
	./build/bin/curling-tournament --seed 1 --concurrency 2 --games 100 --noise 0.3 \
	  --results build/strength/greedy-noise-0.3.jsonl "$(STRENGTH_AI)" ./build/bin/baseline-greedy

# curling-ai under mixed doubles: a sequential test against baseline-greedy
# at --move-time 100, every game's record kept; then how each side placed
# its stones and what the hammer scored with and without a power play.
strength-mixed-doubles: build
	mkdir -p build/strength && rm -rf build/strength/mixed-doubles.jsonl build/strength/mixed-doubles
	./build/bin/curling-tournament --seed 1 --rules mixed-doubles --concurrency 2 --games 400 \
	  --sprt elo0=100,elo1=200 --results build/strength/mixed-doubles.jsonl \
	  --records build/strength/mixed-doubles \
	  "curling-ai=./build/bin/curling-ai --move-time 100" ./build/bin/baseline-greedy
	python3 tools/placements.py build/strength/mixed-doubles

# What each part of curling-ai brings: the whole player against itself
# without one part (or valuing the end's points rather than the game), 100 games
# each at --move-time 100.
AI := ./build/bin/curling-ai --move-time 100
ablation: build
	rm -f build/ablation.jsonl
	./build/bin/curling-tournament --seed 1 --gauntlet --games 100 --concurrency 2 \
	  --results build/ablation.jsonl "curling-ai=$(AI)" \
	  "no-lookahead=$(AI) --no-lookahead" "value-points=$(AI) --value points" \
	  "no-bandit=$(AI) --no-bandit" "no-refine=$(AI) --no-refine" \
	  "no-error-samples=$(AI) --noise 0 --no-noise-estimate"

# Strength bought by thinking time: curling-ai against itself at twice the
# --move-time, 400 paired games a step, 100 to 800 ms, two games at once,
# valuing the end's points (the default until the chance to win passed).
# The results go to build/experiments/doubling/, and a step stopped part-way
# resumes. (experiments/doubling/ keeps the results that the docs quote: their
# games had public pair seeds, so a run of today cannot resume them.)
DOUBLING_GAMES := 400
doubling: build
	mkdir -p build/experiments/doubling
	for ms in 100 200 400; do \
	  file=build/experiments/doubling/$$ms-$$((2 * ms)).jsonl; \
	  ./build/bin/curling-tournament --seed 1 --games $(DOUBLING_GAMES) --concurrency 2 --quiet \
	    $$([ -s $$file ] && echo --resume) --results $$file \
	    "curling-ai-$$((2 * ms))=./build/bin/curling-ai --value points --move-time $$((2 * ms))" \
	    "curling-ai-$$ms=./build/bin/curling-ai --value points --move-time $$ms" || exit 1; \
	done

# Whether the chance to win is the better value: --value game against
# --value points at --move-time 200, a sequential test (H1: not 20 Elo
# weaker), two games at once. The results go to build/experiments/value-game/
# and a stopped run resumes (experiments/value-game/ keeps the quoted run's).
value-sprt: build
	mkdir -p build/experiments/value-game
	file=build/experiments/value-game/game-vs-points.jsonl; \
	./build/bin/curling-tournament --seed 1 --games 6000 --concurrency 2 --sprt elo0=-20,elo1=0 \
	  $$([ -s $$file ] && echo --resume) --results $$file \
	  "value-game=./build/bin/curling-ai --value game --move-time 200" \
	  "value-points=./build/bin/curling-ai --value points --move-time 200"

# curling-ai's win table: the ends of 2000 self-play games (over 20,000
# ends) at --move-time 50, counted by the points of the team with the
# hammer (tools/end_scores.py), into ai/end_scores.inc; rebuild to use it.
# Stopped and started again, it resumes the games it has.
WIN_TABLE_GAMES := 2000
win-table: build
	./build/bin/curling-tournament --seed 1 --games $(WIN_TABLE_GAMES) --concurrency 2 --quiet \
	  $$([ -s build/win-table-selfplay.jsonl ] && echo --resume) \
	  --results build/win-table-selfplay.jsonl \
	  "curling-ai=./build/bin/curling-ai --move-time 50" \
	  "curling-ai-2=./build/bin/curling-ai --move-time 50 --seed 2"
	python3 tools/end_scores.py build/win-table-selfplay.jsonl > ai/end_scores.inc

# The same for mixed doubles, from the games' records (which say where each
# end's power play was): each side takes its power play at its first
# decision, so that the self-play has ends with one and ends without.
WIN_TABLE_MD_GAMES ?= 600
win-table-mixed-doubles: build
	./build/bin/curling-tournament --seed 1 --rules mixed-doubles --games $(WIN_TABLE_MD_GAMES) \
	  --concurrency 2 --quiet $$([ -s build/win-table-md-selfplay.jsonl ] && echo --resume) \
	  --results build/win-table-md-selfplay.jsonl --records build/win-table-md-records \
	  "curling-ai=./build/bin/curling-ai --move-time 50 --power-play-first" \
	  "curling-ai-2=./build/bin/curling-ai --move-time 50 --seed 2 --power-play-first"
	python3 tools/end_scores.py --mixed-doubles build/win-table-md-records \
	  > ai/end_scores_mixed_doubles.inc

# curling-ai as it stood before its search moved into the continuous space
# of shots: a reference opponent, built from a worktree of that commit into
# build-ref/ (build-ref/bin/curling-ai).
REF_AI_COMMIT := ed1fba9
ref-ai: deps
	@if [ ! -e build-ref/src/.git ]; then rm -rf build-ref/src && git worktree prune && git worktree add --detach build-ref/src $(REF_AI_COMMIT); fi
	cmake -S build-ref/src -B build-ref/build -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DCURLING_FUZZ=OFF -DCURLING_BENCH=OFF
	cmake --build build-ref/build --target curling-ai
	mkdir -p build-ref/bin && ln -sf ../build/bin/curling-ai build-ref/bin/curling-ai

# Each player's loss on the hammer's last stone against the stored best
# shots (experiments/regret/answers.jsonl; curling-oracle made them, see the
# README): curling-ai at two thinking times and the baselines.
REGRET_PLAYERS := "curling-ai-1000=./build/bin/curling-ai --value points --move-time 1000" \
  "curling-ai-200=./build/bin/curling-ai --value points --move-time 200" \
  baseline-greedy=./build/bin/baseline-greedy curling-player=./build/bin/curling-player
regret: build
	./build/bin/curling-regret experiments/regret/answers.jsonl $(REGRET_PLAYERS) $(REGRET_ARGS)

test: build
	ctest --preset release

# The whole suite again, built with AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan: deps
	cmake --preset asan
	cmake --build --preset asan
	ctest --preset asan

# The tests of code that runs on threads (labelled threads: curling-ai's,
# whose samples run on threads), built with ThreadSanitizer.
test-tsan: deps
	cmake --preset tsan
	cmake --build --preset tsan
	ctest --preset tsan

# Formatting (.clang-format) and the tidy checks (.clang-tidy) over every
# C and C++ file of the project; `make format` applies the formatting.
lint: build
	./tools/lint.sh check
format: deps
	./tools/lint.sh format

bench: build
	./build/bin/bench_simulation --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
	./build/bin/bench_decide_shot --benchmark_repetitions=9 --benchmark_report_aggregates_only=true

clean:
	rm -rf build build-play build-asan build-tsan build-ref
	git worktree prune
