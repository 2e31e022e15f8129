# Thin wrapper over CMake presets. Every target installs what it needs first.
SHELL := /bin/bash
SUDO := $(shell [ "$$(id -u)" -eq 0 ] || echo sudo)
PACKAGES := cmake ninja-build g++ clang libclang-rt-14-dev libgtest-dev libgmock-dev python3 \
            libbenchmark-dev libcli11-dev nlohmann-json3-dev slurmctld slurmd slurm-client munge \
            chromium

.PHONY: all deps build play test test-asan bench ladder ladder-ai strength ablation win-table clean

all: build

# Installs the Debian packages that are missing (CI has no terminal: no prompts).
deps:
	@missing=""; \
	for pkg in $(PACKAGES); do dpkg -s $$pkg >/dev/null 2>&1 || missing="$$missing $$pkg"; done; \
	if [ -n "$$missing" ]; then \
	  echo "installing:$$missing"; \
	  $(SUDO) apt-get update -qq && \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $$missing; \
	fi

build: deps
	cmake --preset release
	cmake --build --preset release

# The main job: one full ten-end match of the bundled player against itself,
# its record and its report (a page for any browser).
play: build
	./build/bin/curling-match --record match.jsonl --report match.html $(MATCH_ARGS)
	@echo "report: $(CURDIR)/match.html"

# The bundled player in a gauntlet against the three baselines, 400 games
# each; then curling-ai's gauntlet (ladder-ai).
ladder: build ladder-ai
	rm -f ladder.jsonl
	./build/bin/curling-tournament --gauntlet --games 400 --results ladder.jsonl \
	  ./build/bin/curling-player ./build/bin/baseline-draw ./build/bin/baseline-random \
	  ./build/bin/baseline-greedy

# curling-ai in a gauntlet against the baselines and the bundled player,
# 100 games each at --move-time 100.
ladder-ai: build
	rm -f ladder-ai.jsonl
	./build/bin/curling-tournament --gauntlet --games 100 --concurrency 2 --results ladder-ai.jsonl \
	  "curling-ai=./build/bin/curling-ai --move-time 100" ./build/bin/baseline-draw \
	  ./build/bin/baseline-random ./build/bin/baseline-greedy ./build/bin/curling-player

# curling-ai's strength at --move-time 200: a sequential test against the
# greedy baseline, 100 games against the bundled player, and 100 games
# against greedy at noise 0 and at noise 0.3. Results in build/strength/.
STRENGTH_AI := curling-ai=./build/bin/curling-ai --move-time 200
strength: build
	mkdir -p build/strength && rm -f build/strength/*.jsonl
	./build/bin/curling-tournament --concurrency 2 --games 1000 --sprt elo0=100,elo1=200 \
	  --results build/strength/greedy-sprt.jsonl "$(STRENGTH_AI)" ./build/bin/baseline-greedy
	./build/bin/curling-tournament --concurrency 2 --games 100 \
	  --results build/strength/player.jsonl "$(STRENGTH_AI)" ./build/bin/curling-player
	./build/bin/curling-tournament --concurrency 2 --games 100 --noise 0 \
	  --results build/strength/greedy-noise-0.jsonl "$(STRENGTH_AI)" ./build/bin/baseline-greedy
	./build/bin/curling-tournament --concurrency 2 --games 100 --noise 0.3 \
	  --results build/strength/greedy-noise-0.3.jsonl "$(STRENGTH_AI)" ./build/bin/baseline-greedy

# What each part of curling-ai brings: the whole player against itself
# without one part (or with the win table, which it leaves off), 100 games
# each at --move-time 100.
AI := ./build/bin/curling-ai --move-time 100
ablation: build
	rm -f build/ablation.jsonl
	./build/bin/curling-tournament --gauntlet --games 100 --concurrency 2 \
	  --results build/ablation.jsonl "curling-ai=$(AI)" \
	  "no-lookahead=$(AI) --no-lookahead" "win-table=$(AI) --win-table" \
	  "no-bandit=$(AI) --no-bandit" "no-error-samples=$(AI) --noise 0 --no-noise-estimate"

# curling-ai's win table: the ends of 200 self-play games (with the table on,
# as the shipped counts were made), counted by the points of the team with
# the hammer (tools/end_scores.py), into
# ai/end_scores.inc; rebuild to use it.
win-table: build
	rm -f build/win-table-selfplay.jsonl
	./build/bin/curling-tournament --games 200 --concurrency 2 --quiet \
	  --results build/win-table-selfplay.jsonl \
	  "curling-ai=./build/bin/curling-ai --move-time 50 --win-table" \
	  "curling-ai-2=./build/bin/curling-ai --move-time 50 --seed 2 --win-table"
	python3 tools/end_scores.py build/win-table-selfplay.jsonl > ai/end_scores.inc

test: build
	ctest --preset release

# The whole suite again, built with AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan: deps
	cmake --preset asan
	cmake --build --preset asan
	ctest --preset asan

bench: build
	./build/bin/bench_simulation --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
	./build/bin/bench_decide_shot --benchmark_repetitions=9 --benchmark_report_aggregates_only=true

clean:
	rm -rf build build-asan
