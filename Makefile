# make run  - install what is missing, build the program (Release) and run it
# make test - install what is missing, build the suite with ASan+UBSan and run it,
#             then the parser's crash shapes in a build without sanitizers;
#             JOBS=N runs N tests side by side (default: the number of cores),
#             REPEAT=N runs each test up to N times, stopping at its first failure
# make bench - build and run the benchmarks (Release)
# make format - clang-format every C++ file of the tree (make test checks it)
# make fuzz - build the libFuzzer targets and write their large seeds (see tests/fuzz/CMakeLists.txt)
# make test-xml-asan - the XML-reading tests against libxml2 built with ASan+UBSan

JOBS ?= $(shell nproc)
REPEAT ?= 1
BUILD_DIR ?= build
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")

.PHONY: deps run app test test-build test-plain format format-check bench tsan fuzz test-xml-asan clean

deps:
	tools/install-deps.sh

app: deps
	cmake -S . -B $(BUILD_DIR)/release $(GENERATOR) -DCMAKE_BUILD_TYPE=Release -DQUORVAN_BUILD_TESTS=OFF
	cmake --build $(BUILD_DIR)/release -j $(JOBS)

run: app
	tools/run.sh $(BUILD_DIR)/release

test-build: deps
	cmake -S . -B $(BUILD_DIR)/asan $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=address \
	      -DQUORVAN_BUILD_APP=ON -DQUORVAN_BUILD_TESTS=ON -DQUORVAN_WERROR=ON
	cmake --build $(BUILD_DIR)/asan -j $(JOBS)

test: format-check test-build
	JOBS=$(JOBS) REPEAT=$(REPEAT) tools/run-tests.sh $(BUILD_DIR)/asan
	$(MAKE) test-plain

# AddressSanitizer's heap hides a read of input that libxml2 has freed and
# glibc has given back: the tests that read XML (answers, events, the
# connection, the configuration file, the latter's start-up tests with the
# program) run on glibc's own allocator too.
test-plain: deps
	cmake -S . -B $(BUILD_DIR)/plain $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	      -DQUORVAN_BUILD_APP=ON -DQUORVAN_BUILD_TESTS=ON
	cmake --build $(BUILD_DIR)/plain -j $(JOBS) --target test_requests test_events test_connector test_core
	status=0; \
	JOBS=$(JOBS) REPEAT=$(REPEAT) tools/run-tests.sh $(BUILD_DIR)/plain -L '^(requests|events|connector)$$' || status=1; \
	JOBS=$(JOBS) REPEAT=$(REPEAT) tools/run-tests.sh $(BUILD_DIR)/plain -R '^Config(Reader|WriterTest|StartupTest)\.' || status=1; \
	exit $$status

format: deps
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

format-check: deps
	tools/check-format.sh

bench: deps
	cmake -S . -B $(BUILD_DIR)/bench $(GENERATOR) -DCMAKE_BUILD_TYPE=Release -DQUORVAN_BUILD_TESTS=OFF \
	      -DQUORVAN_BUILD_APP=OFF -DQUORVAN_BUILD_BENCH=ON
	cmake --build $(BUILD_DIR)/bench -j $(JOBS)
	for b in $(BUILD_DIR)/bench/bench/bench_*; do $$b; done

# Outside CI: the same suite under ThreadSanitizer.
tsan: deps
	cmake -S . -B $(BUILD_DIR)/tsan $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=thread \
	      -DQUORVAN_BUILD_APP=OFF -DQUORVAN_BUILD_TESTS=ON
	cmake --build $(BUILD_DIR)/tsan -j $(JOBS)
	TSAN_OPTIONS="suppressions=$(CURDIR)/tools/tsan.supp" JOBS=$(JOBS) REPEAT=$(REPEAT) \
	    tools/run-tests.sh $(BUILD_DIR)/tsan

# Outside CI: libFuzzer targets, built with clang, optimised, and linked to
# Debian's libxml2 source built with ASan+UBSan (built once and kept, see
# tools/build-libxml2-asan.sh); their large seeds go to $(BUILD_DIR)/fuzz/seeds.
fuzz: deps
	prefix=$$(tools/build-libxml2-asan.sh) && \
	CC=clang CXX=clang++ cmake -S . -B $(BUILD_DIR)/fuzz $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFUZZ=ON \
	      -DQUORVAN_BUILD_APP=OFF -DQUORVAN_BUILD_TESTS=OFF -DQUORVAN_LIBXML2_PREFIX="$$prefix"
	cmake --build $(BUILD_DIR)/fuzz -j $(JOBS)
	tools/fuzz-seeds.sh $(BUILD_DIR)/fuzz/seeds

# Outside CI: the test areas that read XML (answers, events, the connection,
# the configuration file) built with clang, ASan+UBSan, against the same
# sanitized libxml2, so a fault inside libxml2 stops the test that caused it.
test-xml-asan: deps
	prefix=$$(tools/build-libxml2-asan.sh) && \
	CC=clang CXX=clang++ cmake -S . -B $(BUILD_DIR)/xml-asan $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=address \
	      -DQUORVAN_BUILD_APP=ON -DQUORVAN_BUILD_TESTS=ON -DQUORVAN_LIBXML2_PREFIX="$$prefix"
	cmake --build $(BUILD_DIR)/xml-asan -j $(JOBS) --target test_requests test_events test_connector test_core
	status=0; \
	JOBS=$(JOBS) REPEAT=$(REPEAT) tools/run-tests.sh $(BUILD_DIR)/xml-asan -L '^(requests|events|connector)$$' || status=1; \
	JOBS=$(JOBS) REPEAT=$(REPEAT) tools/run-tests.sh $(BUILD_DIR)/xml-asan -R '^Config(Reader|WriterTest|StartupTest)\.' || status=1; \
	exit $$status

clean:
	rm -rf $(BUILD_DIR)
