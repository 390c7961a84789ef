# make run   builds and starts the app
# make test  builds and runs every test
# make build builds only (the executable lands at build/tessalock)
SHELL := /bin/bash
BUILD := build
JOBS ?= $(shell nproc)
# The development build talks to the local reference service.
SERVICE_ORIGIN ?= http://127.0.0.1:8787
PRETTIER_FILES := 'web/**/*.{ts,tsx,css,html}' 'desktop/**/*.{ts,tsx}' 'service/**/*.ts' \
  'bench/**/*.{ts,mjs,js}' '*.{ts,js,json}'

.PHONY: deps web native build run test lint clean

deps:
	@scripts/deps.sh

# Rebuilt only when a page source changed: a new build would regenerate and
# recompile the embedded context even with the same output.
web: deps
	@if [ ! -f dist/index.html ] || [ ! -f $(BUILD)/web.stamp ] || [ -n "$$(find web desktop \
	    vite.config.ts tsconfig.json package-lock.json -newer $(BUILD)/web.stamp \
	    -not -name '*.test.ts' -not -name '*.test.tsx' -print -quit)" ]; then \
	  npx vite build --logLevel warn && mkdir -p $(BUILD) && touch $(BUILD)/web.stamp; fi

native: web
	cmake -S . -B $(BUILD) -DTESSALOCK_AUTOMATION=ON -DTESSALOCK_WEB_DIST=$(CURDIR)/dist \
	  -DTESSALOCK_SERVICE_ORIGIN=$(SERVICE_ORIGIN) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

build: native

run: build
	scripts/run.sh

# Formatting and lint findings fail the run, like a failing test.
lint: deps
	npx prettier --check --log-level warn $(PRETTIER_FILES)
	npx eslint web desktop service bench
	git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror

test: build lint
	npx tsc --noEmit -p .
	npx vitest run
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD) dist
