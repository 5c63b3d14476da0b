# make run  — install what is missing, build, start the program
# make test — the same set-up, then run every test
PRESET ?= debug
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: deps configure build install run test test-unit test-desktop test-wayland asan bench screenshots clean

deps:
	@scripts/install-deps

configure: deps
	cmake --preset $(PRESET) $(CMAKE_FLAGS)

build: configure
	cmake --build --preset $(PRESET) -j $(JOBS)

# The program as a version folder under ~/.local (or PREFIX=…) with a launcher and a menu entry.
install: build
	cmake --install build/$(PRESET) $(if $(PREFIX),--prefix $(PREFIX))

# Only the program is built, not the tests.
run: configure
	cmake --build --preset $(PRESET) -j $(JOBS) --target quillmar
	build/$(PRESET)/program/quillmar

# Unit tests in parallel; desktop tests one program at a time inside the harness. A desktop test
# that fails is run once more, and every first-run failure is named in the output.
# Every test that skipped itself is named afterwards with its reason (a build without the law
# documents skips the tests that read them).
test: build
	ctest --test-dir build/$(PRESET) --output-on-failure -j $(JOBS) -LE desktop
	@scripts/skipped-tests build/$(PRESET)
	scripts/run-desktop-tests build/$(PRESET)
	@scripts/skipped-tests build/$(PRESET)

# The tests on the Wayland desktops (sway, KWin, GNOME Shell), one at a time: each starts its own
# headless compositor through scripts/with-wayland-desktop. `make test` leaves them out. As the
# desktop tests: a failure gets a second run, and every first-run failure is named.
test-wayland: build
	scripts/run-desktop-tests build/$(PRESET) --wayland
	@scripts/skipped-tests build/$(PRESET)

asan:
	$(MAKE) test PRESET=asan

bench: deps
	cmake --preset release $(CMAKE_FLAGS)
	cmake --build --preset release -j $(JOBS)
	for b in build/release/bench/*Bench; do $$b; done

# Every window, card and state rendered to PNG on a private X server, for review by eye; then the
# whole screen with each window as it opens, on small screens with a large font (QT_FONT_DPI=144),
# under screenshots/<size>-large-font. A screen picture whose window passes the screen, or that
# cuts a widget off without a scroll bar to reach it, fails the run and names the widget.
LARGE_FONT_SCREENS ?= 1280x800 1024x768
screenshots: build
	scripts/with-desktop build/$(PRESET)/tests/screenshots build/$(PRESET)/screenshots $(SHOTS)
	for size in $(LARGE_FONT_SCREENS); do \
	    QUILLMAR_DESKTOP_SCREEN=$$size QT_FONT_DPI=144 scripts/with-desktop build/$(PRESET)/tests/screenshots \
	        build/$(PRESET)/screenshots/$$size-large-font $(or $(SHOTS),screen-) || exit 1; \
	done

clean:
	rm -rf build
