BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
WERROR ?= OFF
JOBS ?= $(shell nproc)
# The builds in their own folders share ccache's results: the allocator build compiles the core with
# the plain build's flags, and would otherwise miss on the folder its debug information names.
export CCACHE_NOHASHDIR ?= 1

.PHONY: all deps configure build run test test-allocator bench tsan sanitize fuzz format format-check \
	clean

all: build

deps:
	bash scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DORVANE_WERROR=$(WERROR)

build: configure
	cmake --build $(BUILD_DIR) --parallel $(JOBS)

run: build
	./$(BUILD_DIR)/orvane-desk

test: build
	bash scripts/run-tests $(BUILD_DIR) $(JOBS)

# The core's tests (the batch's among them) again, as users run the program: with its allocator
# (mimalloc) linked in and its settings made at the start (src/app/shell/ProcessAllocator.h), in
# a build of their own. The tests that hand our files to pdftk stay out: the bytes written do not
# depend on the allocator, and pdftk's Java runtime took a fifth of the phase.
ALLOCATOR_DIR ?= build-allocator
test-allocator: deps
	cmake -S . -B $(ALLOCATOR_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DORVANE_WERROR=$(WERROR) \
		-DORVANE_BUILD_APP=OFF -DORVANE_TEST_PROGRAM_ALLOCATOR=ON
	cmake --build $(ALLOCATOR_DIR) --parallel $(JOBS)
	CTEST_ARGS="--exclude-regex Pdftk" bash scripts/run-tests $(ALLOCATOR_DIR) $(JOBS)

bench: configure
	cmake --build $(BUILD_DIR) --parallel $(JOBS) --target orvane_bench orvane_app_bench \
		orvane_speed_targets orvane_visual_real_forms
	./$(BUILD_DIR)/bench/orvane_bench
	QT_QPA_PLATFORM=offscreen ./$(BUILD_DIR)/bench/orvane_app_bench
	./$(BUILD_DIR)/bench/orvane_visual_real_forms
	./$(BUILD_DIR)/bench/orvane_speed_targets

# The thread-safety tests in a build of their own: the stores that several threads share, drawing
# on several threads at once, batch records written on all cores, and a form loading on a worker
# while the window's flows use the workspace store. Qt is not built with the sanitizer, so what its own libraries allocate and free
# is left out (scripts/tsan-suppressions.txt).
TSAN_DIR ?= build-tsan
TSAN_RUN = TSAN_OPTIONS="halt_on_error=1 suppressions=$(CURDIR)/scripts/tsan-suppressions.txt" \
	QT_QPA_PLATFORM=offscreen ORVANE_RESOURCE_DIR=$(CURDIR)/resources
tsan: deps
	cmake -S . -B $(TSAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_BUILD_APP=ON -DORVANE_SANITIZE_THREAD=ON
	cmake --build $(TSAN_DIR) --parallel $(JOBS) --target business_tests batch_tests common_tests pdf_write_tests semantics_tests app_workspace_load_tests
	$(TSAN_RUN) ./$(TSAN_DIR)/tests/core/business/business_tests --gtest_filter='*Concurrent*'
	$(TSAN_RUN) ./$(TSAN_DIR)/tests/core/batch/batch_tests --gtest_filter='BatchGeneration*:BatchDocxGeneration*:BatchVisualGeneration*'
	$(TSAN_RUN) ./$(TSAN_DIR)/tests/core/common/common_tests --gtest_filter='Workers*'
	$(TSAN_RUN) ./$(TSAN_DIR)/tests/core/pdf/pdf_write_tests --gtest_filter='*SeveralThreads*'
	$(TSAN_RUN) ./$(TSAN_DIR)/tests/core/semantics/semantics_tests --gtest_filter='*Concurrent*'
	$(TSAN_RUN) ./$(TSAN_DIR)/tests/app/workspace/app_workspace_load_tests

# The core, the application and their tests built with AddressSanitizer and
# UndefinedBehaviorSanitizer (gcc) in a folder of their own, then run (the application's on the
# offscreen platform); any report fails the run. The recogniser tests (label ocr) stay
# out: they drive tesseract, not our code, and are slow under the sanitizers; so do the
# repeated drawing thread test (label repeat), whose single pass still runs, and the thousand-record
# batch on all cores (label long). Debug information is line tables only (-g1): enough for the
# reports' stacks, at a fifth of full debug information's size.
SANITIZE_DIR ?= build-sanitize
# LeakSanitizer reports every leak except what the libraries lose on their own (see the
# suppressions file). Allocation stacks are unwound along frame pointers: the slow unwinder that
# reaches through the libraries made the run thirty times slower (a page-copy test 7 s -> 224 s);
# `make sanitize SANITIZE_DETECT_LEAKS=0` turns leak reports off.
SANITIZE_DETECT_LEAKS ?= 1
sanitize: deps
	CC=gcc CXX=g++ cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
		-DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DORVANE_BUILD_APP=ON -DORVANE_SANITIZE=ON -DORVANE_SHARED_LIBS=ON
	cmake --build $(SANITIZE_DIR) --parallel $(JOBS)
	ASAN_OPTIONS=detect_leaks=$(SANITIZE_DETECT_LEAKS):abort_on_error=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan-suppressions.txt:print_suppressions=0 \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	CTEST_ARGS="--label-exclude ocr|repeat|long" bash scripts/run-tests $(SANITIZE_DIR) $(JOBS)

# The fuzz targets in a build of their own (clang-16 with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer), each run for FUZZ_SECONDS: the page text read as a form's load reads
# it, from small generated pages and the official forms, within the bounds that reading promises
# (10 s per input, 1 GiB), the page copies of merging and flattening from the same pages and
# object graphs built to pass the copier's bounds, the field-data readers (FDF, XFDF, CSV, JSON),
# the XLSX and DOCX readers, the ZIP reader, and the readers of the profiles file, the autosave
# snapshots and the mapping templates, each from small files the tests' builders make. CI runs it
# with FUZZ_SECONDS=30 (.ci/run); run it longer before landing a change to a reader. What it
# finds is kept in $(FUZZ_DIR)/findings/, the inputs it grew in $(FUZZ_DIR)/corpus/ for the next run.
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS = page_text_fuzzer field_data_fuzzer page_assembly_fuzzer xlsx_fuzzer docx_fuzzer \
	zip_fuzzer profiles_file_fuzzer autosave_snapshot_fuzzer mapping_templates_fuzzer
# The readers fuzzed from their own seeds alone, each with a corpus of the same name.
FUZZ_SEEDED = xlsx docx profiles-file autosave-snapshot mapping-templates
# An undefined-behaviour report stops the run as a crash does. The process's resident memory
# grows over all inputs run (AddressSanitizer keeps freed memory in quarantine and doubles what is
# live), so 1 GiB is held per allocation and the whole process gets twice that: the seeds alone,
# each under 300 MB in a plain build, came to 1.1 GiB. The page copies get 60 s an input: three
# copies of up to 2 s each in a plain build, some ten times slower under AddressSanitizer (the seed
# of 10,000 widgets: 1.4 s plain, over 10 s there).
FUZZ_ENV = UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	ASAN_OPTIONS=quarantine_size_mb=64:allocator_release_to_os_interval_ms=500
FUZZ_RUN = -max_total_time=$(FUZZ_SECONDS) -malloc_limit_mb=1024 -rss_limit_mb=2048 -timeout=10 \
	-artifact_prefix=$(FUZZ_DIR)/findings/
fuzz:
	bash scripts/install-deps --fuzz
	CC=clang-16 CXX=clang++-16 cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DORVANE_FUZZ=ON -DORVANE_BUILD_APP=OFF -DORVANE_BUILD_TESTS=OFF
	cmake --build $(FUZZ_DIR) --parallel $(JOBS) --target $(FUZZ_TARGETS) fuzz_seeds
	./$(FUZZ_DIR)/tests/fuzz/fuzz_seeds $(FUZZ_DIR)/seeds
	mkdir -p $(FUZZ_DIR)/corpus/page-text $(FUZZ_DIR)/corpus/page-assembly \
		$(FUZZ_DIR)/corpus/field-data $(FUZZ_DIR)/corpus/zip \
		$(addprefix $(FUZZ_DIR)/corpus/,$(FUZZ_SEEDED)) $(FUZZ_DIR)/findings
	$(FUZZ_ENV) ./$(FUZZ_DIR)/tests/fuzz/page_text_fuzzer $(FUZZ_RUN) -dict=tests/fuzz/pdf.dict \
		$(FUZZ_DIR)/corpus/page-text $(FUZZ_DIR)/seeds/page-text tests/data/official
	$(FUZZ_ENV) ./$(FUZZ_DIR)/tests/fuzz/page_assembly_fuzzer $(FUZZ_RUN) -timeout=60 \
		-dict=tests/fuzz/pdf.dict \
		$(FUZZ_DIR)/corpus/page-assembly $(FUZZ_DIR)/seeds/page-assembly $(FUZZ_DIR)/seeds/page-text
	$(FUZZ_ENV) ./$(FUZZ_DIR)/tests/fuzz/field_data_fuzzer $(FUZZ_RUN) \
		$(FUZZ_DIR)/corpus/field-data $(FUZZ_DIR)/seeds/field-data
	$(FUZZ_ENV) ./$(FUZZ_DIR)/tests/fuzz/zip_fuzzer $(FUZZ_RUN) $(FUZZ_DIR)/corpus/zip \
		$(FUZZ_DIR)/seeds/zip $(FUZZ_DIR)/seeds/xlsx $(FUZZ_DIR)/seeds/docx
	for reader in $(FUZZ_SEEDED); do \
		$(FUZZ_ENV) ./$(FUZZ_DIR)/tests/fuzz/$$(echo $$reader | tr - _)_fuzzer $(FUZZ_RUN) \
			$(FUZZ_DIR)/corpus/$$reader $(FUZZ_DIR)/seeds/$$reader || exit 1; \
	done

# clang-format with the repository's .clang-format over every source we write.
FORMAT_FILES = $(shell git ls-files '*.cpp' '*.h')
format:
	clang-format -i $(FORMAT_FILES)

format-check:
	clang-format --dry-run --Werror $(FORMAT_FILES)

clean:
	rm -rf $(BUILD_DIR)
