# make run   builds and starts the app
# make test  builds and runs every test
# make build builds only (the executable lands at build/tessalock)
# make asan  builds the C++ with the sanitizers and runs its unit tests
SHELL := /bin/bash
BUILD := build
ASAN_BUILD := build-asan
JOBS ?= $(shell nproc)
# Copies of the app (or of a browser) that run at once in the tests: each keeps a
# web process, a network process, a display and a service busy, so one for every
# two cores, and never fewer than two.
APP_SLOTS ?= $(shell n=$$(nproc); echo $$(( n / 2 > 2 ? n / 2 : 2 )))
# The development build talks to the local reference service.
SERVICE_ORIGIN ?= http://127.0.0.1:8787
# ... which also answers the health check's breach range requests.
RANGE_ORIGIN ?= $(SERVICE_ORIGIN)
PRETTIER_FILES := 'web/**/*.{ts,tsx,css,html}' 'desktop/**/*.{ts,tsx}' 'service/**/*.ts' \
  'bench/**/*.{ts,mjs,js}' '*.{ts,js,json}'

.PHONY: deps web browser-pages native build run test lint asan clean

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
	  -DTESSALOCK_SERVICE_ORIGIN=$(SERVICE_ORIGIN) -DTESSALOCK_RANGE_ORIGIN=$(RANGE_ORIGIN) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

build: native

# The App's browser build, which the reference service offers at its own
# origin in `make run`, so that links in its mail drop open in a browser.
browser-pages: deps
	@if [ ! -f dist-web/index.html ] || [ -n "$$(find web vite.config.ts tsconfig.json \
	    package-lock.json -newer dist-web/index.html -not -name '*.test.ts' \
	    -not -name '*.test.tsx' -print -quit)" ]; then \
	  npx vite build --mode web --logLevel warn; fi

run: build browser-pages
	scripts/run.sh

# Formatting and lint findings fail the run, like a failing test.
lint: deps
	npx prettier --check --log-level warn $(PRETTIER_FILES)
	npx eslint web desktop service bench
	git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror

# The benchmarks' smoke runs (label "bench") serve the browser build to Chromium.
test: build browser-pages lint
	npx tsc --noEmit -p .
	npx vitest run
	scripts/ctest-resources.sh $(APP_SLOTS) >$(BUILD)/ctest-resources.json
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) \
	  --resource-spec-file $(CURDIR)/$(BUILD)/ctest-resources.json
	$(MAKE) --no-print-directory asan

# The C++ once more with AddressSanitizer and UndefinedBehaviorSanitizer, in a
# folder of its own on the same page build, running the C++ unit tests. Left
# out there, as they run in the main build: the end-to-end suites (the real
# app under WebDriver for minutes), the bridge fuzz run (sanitized already),
# the benchmarks' smoke runs (label "bench"; they run on build/), and the
# tests on a display (label "display"; GTK and WebKit are not built for the
# sanitizers and their start-up would dominate the run).
asan: web
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DTESSALOCK_SANITIZE=ON \
	  -DTESSALOCK_WEB_DIST=$(CURDIR)/dist -DTESSALOCK_SERVICE_ORIGIN=$(SERVICE_ORIGIN) \
	  -DTESSALOCK_RANGE_ORIGIN=$(RANGE_ORIGIN) >/dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS) -LE 'display|bench' -E '^e2e_|_fuzz$$'

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) dist dist-web
