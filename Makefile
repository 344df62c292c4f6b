# make run       set up, build and start examadmin on the embedded database
# make run-desk  the same for the exam client examdesk
# make test      set up, build and run every test (offscreen)
# make bench     build and run the benchmarks
BUILD ?= build
JOBS  ?= 2

.PHONY: all deps configure build run run-desk test bench format clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j$(JOBS)

run: build
	$(BUILD)/bin/examadmin

run-desk: build
	$(BUILD)/bin/examdesk

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j$(JOBS)

bench: build
	@cmake --build $(BUILD) -j$(JOBS) --target benches
	@$(BUILD)/bin/run-benches

format:
	@find common examdesk examadmin tests bench fuzz tools \( -name "*.cpp" -o -name "*.h" \) | xargs clang-format -i

clean:
	rm -rf $(BUILD)
