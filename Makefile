# Two commands for a fresh Debian 12 machine:
#   make run    install what is missing, build, start the program
#   make test   install what is missing, build, run every test suite
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: setup build run test test-native test-web test-browser test-program bench package clean

setup:
	scripts/setup.sh

build: setup
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

run: build
	scripts/run.sh $(BUILD)/qorvex

test: build
	$(MAKE) --no-print-directory test-native test-web test-browser test-program

test-native:
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-web:
	cd web && npx tsc --noEmit -p . && npx eslint --max-warnings 0 . && npx vitest run

test-browser:
	node web/browser-tests/run.mjs

test-program:
	node --experimental-websocket --test --test-concurrency=1 tests/e2e/

# The Debian package, in $(BUILD): program, launcher entry, icons, metainfo, udev rule.
package: build
	cmake --build $(BUILD) --target package

bench: build
	scripts/bench.sh $(BUILD)

clean:
	rm -rf $(BUILD) dist
