# make run   builds and starts the app
# make test  builds and runs every test
# make build builds only (the executable lands at build/tessalock)
SHELL := /bin/bash
BUILD := build
JOBS ?= $(shell nproc)

.PHONY: deps web native build run test clean

deps:
	@scripts/deps.sh

web: deps
	npx vite build --logLevel warn

native: web
	cmake -S . -B $(BUILD) -DTESSALOCK_AUTOMATION=ON -DTESSALOCK_WEB_DIST=$(CURDIR)/dist >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

build: native

run: build
	$(BUILD)/tessalock

test: build
	npx tsc --noEmit -p .
	npx vitest run
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD) dist
