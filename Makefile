# make run       set up, build and start examadmin on the embedded database
# make run-desk  the same for the exam client examdesk
# make run-server       examadmin on a private PostgreSQL server under build/
# make run-desk-server  examdesk on the same server; make stop-server stops it
# make demo      build and start examadmin on a demo school's database in build/demo/
# make demo-desk the exam client on the same demo database
# make test      set up, build and run every test (offscreen)
# make bench     build and run the benchmarks
# make package   build the Debian package zelbrin_*.deb in build/
BUILD ?= build
JOBS  ?= 2
DEMO  := $(BUILD)/demo

.PHONY: all deps configure build run run-desk run-server run-desk-server stop-server demo demo-desk demo-folder test bench package format clean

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

run-server: build
	scripts/run-server examadmin $(BUILD)

run-desk-server: build
	scripts/run-server examdesk $(BUILD)

stop-server:
	scripts/pg-private stop $(BUILD)/pgserver
# The demo has a folder of its own: the programs find exam.mdb beside
# themselves, so they are copied there; build/bin/exam.mdb is never touched.
# An existing demo database is kept; delete $(DEMO) to make it anew.
demo-folder: build
	@mkdir -p $(DEMO)
	@cp -f $(BUILD)/bin/examadmin $(BUILD)/bin/examdesk $(DEMO)/
	@rm -rf $(DEMO)/kaoshihelp && cp -r $(BUILD)/bin/kaoshihelp $(DEMO)/
	@test -e $(DEMO)/exam.mdb || \
	    ($(BUILD)/bin/makedemo tools/demo/school.txt $(DEMO)/exam.mdb > $(DEMO)/demo.txt && \
	     cat $(DEMO)/demo.txt)

demo: demo-folder
	$(DEMO)/examadmin

demo-desk: demo-folder
	@tail -n 1 $(DEMO)/demo.txt
	$(DEMO)/examdesk

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j$(JOBS)

bench: build
	@cmake --build $(BUILD) -j$(JOBS) --target benches
	@$(BUILD)/bin/run-benches

package: build
	@cd $(BUILD) && cpack -G DEB >/dev/null
	@ls $(BUILD)/zelbrin_*.deb

format:
	@find common examdesk examadmin tests bench fuzz tools \( -name "*.cpp" -o -name "*.h" \) | xargs clang-format -i

clean:
	rm -rf $(BUILD)
