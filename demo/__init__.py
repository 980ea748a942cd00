"""The demo world of the Vornic Desktop Ticker, and the private desktop it runs on.

`demo.stories` holds the demo feed's made-up stories; `demo.world` the feed server, the
Daytime server and the feed writer (`python3 -m demo.world` runs the demo's servers for
scripts/run); `demo.desktop` a private virtual screen, sound server and home for running
the ticker (its two servers started by scripts/private-x-server and
scripts/private-sound-server); `demo.x11` the X libraries through ctypes;
`demo.headless_run` and `demo.screenshots` the runs behind scripts/run without a display
and scripts/screenshots.

The end-to-end tests and the benchmarks import these modules too, as `from demo import
desktop, world`, with the repository's root on PYTHONPATH (CMake's test environment and
the scripts set it).
"""
