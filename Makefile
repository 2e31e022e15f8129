# Thin wrapper over CMake presets. Every target installs what it needs first.
SHELL := /bin/bash
SUDO := $(shell [ "$$(id -u)" -eq 0 ] || echo sudo)
PACKAGES := cmake ninja-build g++ clang libclang-rt-14-dev libgtest-dev libgmock-dev python3 \
            libbenchmark-dev libcli11-dev nlohmann-json3-dev slurmctld slurmd slurm-client munge \
            chromium

.PHONY: all deps build play test test-asan bench ladder clean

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

# The bundled player in a gauntlet against the three baselines, 400 games each.
ladder: build
	rm -f ladder.jsonl
	./build/bin/curling-tournament --gauntlet --games 400 --results ladder.jsonl \
	  ./build/bin/curling-player ./build/bin/baseline-draw ./build/bin/baseline-random \
	  ./build/bin/baseline-greedy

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
