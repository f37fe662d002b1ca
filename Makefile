# Kestrel: `make` builds, `make run` starts the station, `make test` runs every test.
JOBS    ?= $(shell nproc)
BUILD   ?= build
CMAKE   ?= cmake
RUNDIR  ?= station
ARGS    ?=

.PHONY: all deps build run test test-start test-release test-asan test-tsan test-tsan-e2e test-fuzz bench clean

all: build

deps:
	@sh scripts/install-deps

build: deps
	@$(CMAKE) -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@$(CMAKE) --build $(BUILD) -j $(JOBS)

# Starts the station in ./station; with no display it runs headless.
run: build
	@mkdir -p $(RUNDIR)
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "No display: starting headless (type MMI lines, Ctrl-D quits)"; \
	  ./$(BUILD)/kestrel --headless --dir $(RUNDIR) $(ARGS); \
	else ./$(BUILD)/kestrel --dir $(RUNDIR) $(ARGS); fi

# Every test must pass the first time; only tests labelled "timing" are run
# once more after a failure (scripts/ctest-pass), and the summary lists them.
RETRY_LOG := $(CURDIR)/$(BUILD)/test-retries.txt
export KESTREL_RETRY_LOG := $(RETRY_LOG)

test: test-start test-tsan test-asan test-release test-tsan-e2e test-fuzz
	@if [ -s "$(RETRY_LOG)" ]; then echo "make test: passed with retries of timing tests:"; cat "$(RETRY_LOG)"; \
	else echo "make test: passed, no test retried"; fi

test-start:
	@mkdir -p $(BUILD) && rm -f "$(RETRY_LOG)"

test-release: build
	@sh scripts/ctest-pass $(BUILD) -j $(JOBS) --output-on-failure --timeout 300

# ASan+UBSan over every test.
test-asan: deps
	@$(CMAKE) -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKESTREL_SANITIZE=address -DKESTREL_BUILD_BENCH=OFF >/dev/null
	@$(CMAKE) --build build-asan -j $(JOBS)
	@ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  sh scripts/ctest-pass build-asan -j $(JOBS) --output-on-failure --timeout 600

# TSan over the threaded suites (names ending in "Threaded"), the receive
# path from the word decoders to the call interpreter, and two ALE engines in
# one process.
TSAN_TESTS := Threaded|(^|/)(WordDecoders|WordDecoderSteps|AudioPath|ToneLoopback|Parse|LpWordLayer|LpBackToBack|AqcRxTest|TwoEngines)\.
test-tsan: deps
	@$(CMAKE) -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKESTREL_SANITIZE=thread -DKESTREL_BUILD_BENCH=OFF -DKESTREL_BUILD_GUI=OFF >/dev/null
	@$(CMAKE) --build build-tsan -j $(JOBS)
	@TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
	  sh scripts/ctest-pass build-tsan -j $(JOBS) --output-on-failure --timeout 600 -R '$(TSAN_TESTS)'

# Two stations on the air under TSan: an optimised TSan build of kestrel (at
# -O0 it is too slow for real-time audio) with the release build's chansim
# and tools. Only the station program is built; any report ends the station.
TSAN_E2E_TESTS := ^e2e\.(al2_link|two_station|individual_clear_by_called|network_services|aqc_call)$$
test-tsan-e2e: build
	@$(CMAKE) -S . -B build-tsan-e2e -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTREL_SANITIZE=thread -DKESTREL_BUILD_BENCH=OFF -DKESTREL_BUILD_GUI=OFF -DKESTREL_E2E_CHANSIM=$(CURDIR)/$(BUILD)/tools/chansim >/dev/null
	@$(CMAKE) --build build-tsan-e2e -j $(JOBS) --target kestrel
	@TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
	  sh scripts/ctest-pass build-tsan-e2e -j $(JOBS) --output-on-failure --timeout 600 -R '$(TSAN_E2E_TESTS)'

# The receive path under libFuzzer (clang, ASan+UBSan) for a bounded time;
# any crash or sanitizer report fails. Found inputs stay in build-fuzz/corpus,
# inputs that once failed are kept in fuzz/corpus.
FUZZ_SECONDS ?= 30
CODEC_FUZZ_SECONDS ?= 15
DLP_FUZZ_SECONDS ?= 10
GATEWAY_FUZZ_SECONDS ?= 15
GPS_FUZZ_SECONDS ?= 10
MSG_FUZZ_SECONDS ?= 10
CAT_EMU_FUZZ_SECONDS ?= 10
RADIO_REPLY_FUZZ_SECONDS ?= 10
MMI_FUZZ_SECONDS ?= 10
FTP_FUZZ_SECONDS ?= 10
# One fuzz target from its kept inputs (fuzz/corpus/NAME) for a bounded
# time: $(call run_fuzz,NAME,SECONDS,what it reads).
define run_fuzz
	@$(CMAKE) --build build-fuzz -j $(JOBS) --target fuzz_$(1)
	@mkdir -p build-fuzz/corpus/$(1)
	@ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  build-fuzz/fuzz/fuzz_$(1) -max_total_time=$(2) -max_len=4096 -timeout=10 -print_final_stats=1 \
	  -artifact_prefix=build-fuzz/$(1)- build-fuzz/corpus/$(1) fuzz/corpus/$(1) 2>build-fuzz/fuzz_$(1).log \
	  || { tail -60 build-fuzz/fuzz_$(1).log; echo "test-fuzz: the $(3) fuzzer found a fault (input in build-fuzz/)"; exit 1; }
	@grep -E '^stat::number_of_executed_units|^Done' build-fuzz/fuzz_$(1).log || true
endef
test-fuzz: deps
	@$(CMAKE) -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DKESTREL_FUZZ=ON -DKESTREL_BUILD_GUI=OFF -DKESTREL_BUILD_BENCH=OFF >/dev/null
	@$(CMAKE) --build build-fuzz -j $(JOBS) --target fuzz_rx fuzz_rx_seeds
	@mkdir -p build-fuzz/corpus/rx
	@build-fuzz/fuzz/fuzz_rx_seeds build-fuzz/corpus/rx
	@ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  build-fuzz/fuzz/fuzz_rx -max_total_time=$(FUZZ_SECONDS) -max_len=4096 -timeout=10 -print_final_stats=1 \
	  -artifact_prefix=build-fuzz/ build-fuzz/corpus/rx fuzz/corpus/rx 2>build-fuzz/fuzz_rx.log \
	  || { tail -60 build-fuzz/fuzz_rx.log; echo "test-fuzz: the receive fuzzer found a fault (input in build-fuzz/)"; exit 1; }
	@grep -E '^stat::number_of_executed_units|^Done' build-fuzz/fuzz_rx.log || true
	@$(CMAKE) --build build-fuzz -j $(JOBS) --target fuzz_text_codec
	@mkdir -p build-fuzz/corpus/text_codec
	@ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  build-fuzz/fuzz/fuzz_text_codec -max_total_time=$(CODEC_FUZZ_SECONDS) -max_len=2048 -timeout=10 -print_final_stats=1 \
	  -artifact_prefix=build-fuzz/text_codec- build-fuzz/corpus/text_codec fuzz/corpus/text_codec 2>build-fuzz/fuzz_text_codec.log \
	  || { tail -60 build-fuzz/fuzz_text_codec.log; echo "test-fuzz: the text decoder fuzzer found a fault (input in build-fuzz/)"; exit 1; }
	@grep -E '^stat::number_of_executed_units|^Done' build-fuzz/fuzz_text_codec.log || true
	@$(CMAKE) --build build-fuzz -j $(JOBS) --target fuzz_dlp fuzz_dlp_seeds
	@mkdir -p build-fuzz/corpus/dlp
	@build-fuzz/fuzz/fuzz_dlp_seeds build-fuzz/corpus/dlp
	@ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  build-fuzz/fuzz/fuzz_dlp -max_total_time=$(DLP_FUZZ_SECONDS) -max_len=4096 -timeout=10 -print_final_stats=1 \
	  -artifact_prefix=build-fuzz/dlp- build-fuzz/corpus/dlp fuzz/corpus/dlp 2>build-fuzz/fuzz_dlp.log \
	  || { tail -60 build-fuzz/fuzz_dlp.log; echo "test-fuzz: the data link fuzzer found a fault (input in build-fuzz/)"; exit 1; }
	@grep -E '^stat::number_of_executed_units|^Done' build-fuzz/fuzz_dlp.log || true
	@$(CMAKE) --build build-fuzz -j $(JOBS) --target fuzz_gateway
	@mkdir -p build-fuzz/corpus/gateway
	@ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  build-fuzz/fuzz/fuzz_gateway -max_total_time=$(GATEWAY_FUZZ_SECONDS) -max_len=4096 -timeout=10 -print_final_stats=1 \
	  -artifact_prefix=build-fuzz/gateway- build-fuzz/corpus/gateway fuzz/corpus/gateway 2>build-fuzz/fuzz_gateway.log \
	  || { tail -60 build-fuzz/fuzz_gateway.log; echo "test-fuzz: the gateway fuzzer found a fault (input in build-fuzz/)"; exit 1; }
	@grep -E '^stat::number_of_executed_units|^Done' build-fuzz/fuzz_gateway.log || true
	@$(CMAKE) --build build-fuzz -j $(JOBS) --target fuzz_gps
	@mkdir -p build-fuzz/corpus/gps
	@printf '$$GPRMC,123519,A,4800.000,N,01100.000,E,022.4,084.4,230394,003.1,W*64\r\n$$GPGGA,123519,4800.000,N,01100.000,E,1,08,0.9,545.4,M,46.9,M,,*49\r\n' >build-fuzz/corpus/gps/sentences
	@printf 'GPR*UNIT1*48N000000*011E000000*545M*20940323Z123519*DEMO' >build-fuzz/corpus/gps/report
	@ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  build-fuzz/fuzz/fuzz_gps -max_total_time=$(GPS_FUZZ_SECONDS) -max_len=2048 -timeout=10 -print_final_stats=1 \
	  -artifact_prefix=build-fuzz/gps- build-fuzz/corpus/gps fuzz/corpus/gps 2>build-fuzz/fuzz_gps.log \
	  || { tail -60 build-fuzz/fuzz_gps.log; echo "test-fuzz: the GPS fuzzer found a fault (input in build-fuzz/)"; exit 1; }
	@grep -E '^stat::number_of_executed_units|^Done' build-fuzz/fuzz_gps.log || true
	$(call run_fuzz,msg_rx,$(MSG_FUZZ_SECONDS),DTM/DBM reception)
	$(call run_fuzz,cat_emu,$(CAT_EMU_FUZZ_SECONDS),CAT emulation)
	$(call run_fuzz,radio_reply,$(RADIO_REPLY_FUZZ_SECONDS),radio reply)
	$(call run_fuzz,mmi,$(MMI_FUZZ_SECONDS),MMI line)
	$(call run_fuzz,ftp_rx,$(FTP_FUZZ_SECONDS),received file transfer)

bench: build
	@for b in $(BUILD)/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

clean:
	rm -rf build build-asan build-tsan build-tsan-e2e build-fuzz
