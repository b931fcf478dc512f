# MURAL: the two commands a user needs are `make run` and `make test`; both
# install what is missing first. `make build` only builds, and `make install`
# installs what it built (PREFIX, default /usr/local; DESTDIR stages it).
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)
PREFIX     ?= /usr/local
DESTDIR    ?=

.PHONY: all deps build build-asan run test install uninstall deb fuzz fuzz-build clean

all: build

deps:
	./scripts/install-deps

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

$(ASAN_BUILD)/CMakeCache.txt:
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DMURAL_SANITIZE=ON

build-asan: $(ASAN_BUILD)/CMakeCache.txt
	cmake --build $(ASAN_BUILD) -j $(JOBS)

# Starts the configuration program from examples/, so that the picture
# directory defaults to the sample pictures.
run: deps
	$(MAKE) build
	cd examples && ../$(BUILD)/mural /C

# Every test (unit, widget, end-to-end), in the plain and the sanitizer build.
# Leaks that system libraries keep on purpose (tests/lsan.supp) are not
# reported; the programs the end-to-end tests start inherit the setting.
test: deps
	$(MAKE) build build-asan
	cd $(BUILD) && ctest --output-on-failure -j 4
	cd $(ASAN_BUILD) && LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp ctest --output-on-failure -j 4
	$(MAKE) fuzz FUZZ_SECONDS=20

install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# Removes every file the last install listed in $(BUILD)/install_manifest.txt
# (give the same DESTDIR as to the install).
uninstall:
	DESTDIR="$(DESTDIR)" cmake -DMANIFEST="$(abspath $(BUILD))/install_manifest.txt" -P cmake/uninstall.cmake

# The Debian package, built from this tree into ../ (scripts/build-deb).
deb:
	./scripts/build-deb

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)

# libFuzzer targets (clang, ASan + UBSan). `make fuzz` runs each briefly
# over its seed corpus for FUZZ_SECONDS (make test gives each 20 s).
FUZZ_BUILD   ?= build-fuzz
FUZZ_SECONDS ?= 30

$(FUZZ_BUILD)/CMakeCache.txt:
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMURAL_FUZZ=ON

fuzz-build: deps $(FUZZ_BUILD)/CMakeCache.txt
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target hostile_seeds $$(cd fuzz && ls *_fuzz.cpp 2>/dev/null | sed 's/\.cpp$$//')

fuzz: fuzz-build
	./scripts/run-fuzzers $(FUZZ_BUILD) $(FUZZ_SECONDS)
