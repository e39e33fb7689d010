# Vellumbird: `make run` starts the application, `make test` runs every test.
# Both install what is missing first (Debian and npm packages).
BUILD ?= build
JOBS ?= $(shell nproc)
BIN := $(BUILD)/vellumbird

.PHONY: all deps ui host build run test test-host test-ui test-e2e test-fuzz fuzz fuzz-build bench test-bench clean \
	package install release test-package

all: build

deps:
	@scripts/install-deps.sh

ui: deps
	cd ui && npm run build --silent

host: ui
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

build: host

run: build
	scripts/with-display.sh $(BIN)

test: build
	$(MAKE) --no-print-directory test-host test-ui test-e2e test-fuzz test-package test-bench

test-host:
	scripts/format.sh --check
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-ui:
	cd ui && npm test --silent

test-e2e:
	cd tests/e2e && VELLUMBIRD_BIN=$(abspath $(BIN)) npm test --silent

# The Debian package (packaging/): built from the install rules into
# $(BUILD)/vellumbird_VERSION_ARCH.deb, then linted, unpacked and started.
# `make install` puts the same files under $(DESTDIR)$(PREFIX); `make release`
# lays out the release server's files (package, screenshots, version.json).
PREFIX ?= /usr/local
RELEASE_DIR ?= $(BUILD)/release
package: build
	cmake --build $(BUILD) --target package

install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

release: package
	packaging/release.sh $(BUILD) $(RELEASE_DIR)

# In `make test` the build is done: only the package is made here.
test-package:
	cmake --build $(BUILD) --target package
	packaging/test-package.sh $(BUILD)

# Fuzz targets (tests/fuzz), built apart with clang and the sanitizers: the
# kept crash inputs, then FUZZ_SECONDS of fuzzing per target (a few seconds in
# `make test`, a minute in `make fuzz`); the glossary import's mutation test
# runs as long per format.
FUZZ_BUILD ?= $(BUILD)/fuzz
FUZZ_CXX ?= clang++-16
FUZZ_CC ?= clang-16
fuzz-build: deps
	CC=$(FUZZ_CC) CXX=$(FUZZ_CXX) cmake -S tests/fuzz -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(FUZZ_BUILD) -j $(JOBS)

test-fuzz: FUZZ_SECONDS ?= 4
test-fuzz: fuzz-build
	tests/fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

fuzz: FUZZ_SECONDS ?= 60
fuzz: fuzz-build
	tests/fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)
	cd ui && FUZZ_SECONDS=$(FUZZ_SECONDS) npx vitest run src/settings/glossaries/glossaryFormats.fuzz.test.ts

# Start-up and memory, the AI client, language identification, the document
# reader and chunker: each prints its figures beside its peers' and never fails on a figure.
# `make test` runs each once on a tiny input (BENCH_SMOKE=1), checking only
# that it builds, runs and prints its figures.
test-bench:
	bench/smoke.sh $(abspath $(BIN))

# Every benchmark folder's run.sh, so that a new one cannot be left out.
bench: build
	bench/run.sh $(abspath $(BIN))
	set -e; for script in bench/*/run.sh; do $$script $(abspath $(BIN)); done

clean:
	rm -rf $(BUILD) ui/dist
