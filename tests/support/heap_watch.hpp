// What the code under test asks of the heap. A test binary whose link wraps
// malloc, calloc, realloc and free (LINKER:--wrap=..., see tests/core/CMakeLists.txt)
// includes this header in exactly one source file: the wrappers below then
// stand between every object of the binary (the library's included) and the
// heap. While a HeapWatch exists, the requests made on its thread are
// counted, and served, refused or filled as the watch says; other threads
// and every other time pass straight through. This holds in the sanitizer
// tree too, whose allocator neither reuses a freed block at once nor always
// hands out one that was written before.
//
// A binary whose link also wraps the global operator new (LINKER:--wrap=_Znwm)
// and that is compiled with HEAP_WATCH_OPERATOR_NEW gets a wrapper for it as
// well: its requests are counted in the same sequence, and a refused one
// throws std::bad_alloc as the operator does when the heap is out. Its blocks
// are served but not kept, since the C++ objects that own them give them back
// through operator delete, which is not wrapped.
#ifndef DURVO_TESTS_HEAP_WATCH_HPP
#define DURVO_TESTS_HEAP_WATCH_HPP

#include <pthread.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

extern "C" {
void *__real_malloc(std::size_t size);
void *__real_calloc(std::size_t count, std::size_t size);
void *__real_realloc(void *block, std::size_t size);
void __real_free(void *block);
}

namespace heap_test {

class HeapWatch {
 public:
  enum class Answer {
    serve,         // every request, as the heap would
    refuse_every,  // no request: each gets NULL, and nothing is handed out
    fail_one,      // request number `failing` (from 1) gets NULL, the others are served
    fail_from,     // requests from number `failing` on get NULL, those before are served
    serve_filled   // every request; a malloc'd block comes filled with fill_byte
  };
  static constexpr unsigned char fill_byte = 0xA5;

  explicit HeapWatch(Answer answer, int failing = 0)
      : answer_(answer), failing_(failing), thread_(pthread_self()) {
    current() = this;
  }
  ~HeapWatch() { stop(); }
  HeapWatch(const HeapWatch &) = delete;
  HeapWatch &operator=(const HeapWatch &) = delete;

  // Ends the watch; the counts stay readable.
  void stop() {
    if (current() == this) current() = nullptr;
  }

  // Requests so far (malloc, calloc, realloc and the wrapped operator new),
  // the largest in bytes, and the blocks handed out and not yet freed.
  int requests() const { return requests_; }
  std::size_t largest_request() const { return largest_; }
  int blocks_kept() const { return kept_; }

  // Frees the blocks handed out and kept, so that a failing case leaks
  // nothing into the cases after it.
  void release_kept() {
    for (void *&block : blocks_) {
      if (block != nullptr) __real_free(block);
      block = nullptr;
    }
    kept_ = 0;
  }

  // The watch that sees the calling thread's requests, if any.
  static HeapWatch *watching() {
    HeapWatch *watch = current();
    return watch != nullptr && pthread_equal(watch->thread_, pthread_self()) ? watch : nullptr;
  }

  // Called by the wrappers; `bytes` saturates.
  void *request(std::size_t count, std::size_t size, bool zeroed) {
    ++requests_;
    const std::size_t bytes = size != 0 && count > static_cast<std::size_t>(-1) / size
                                  ? static_cast<std::size_t>(-1)
                                  : count * size;
    if (bytes > largest_) largest_ = bytes;
    if (answer_ == Answer::refuse_every) return nullptr;
    if (answer_ == Answer::fail_one && requests_ == failing_) return nullptr;
    if (answer_ == Answer::fail_from && requests_ >= failing_) return nullptr;
    void *block = zeroed ? __real_calloc(count, size) : __real_malloc(bytes);
    if (block == nullptr) return nullptr;
    if (answer_ == Answer::serve_filled && !zeroed) std::memset(block, fill_byte, bytes);
    keep(block);
    return block;
  }

  // operator new: a request like the others that says only whether it is
  // served; the caller makes the block or throws.
  bool serves(std::size_t bytes) {
    ++requests_;
    if (bytes > largest_) largest_ = bytes;
    if (answer_ == Answer::refuse_every) return false;
    if (answer_ == Answer::fail_one && requests_ == failing_) return false;
    if (answer_ == Answer::fail_from && requests_ >= failing_) return false;
    return true;
  }

  // realloc: a request like the others; the block it replaces is no longer
  // kept once the new one is handed out.
  void *resize(void *old_block, std::size_t size) {
    ++requests_;
    if (size > largest_) largest_ = size;
    if (answer_ == Answer::refuse_every) return nullptr;
    if (answer_ == Answer::fail_one && requests_ == failing_) return nullptr;
    if (answer_ == Answer::fail_from && requests_ >= failing_) return nullptr;
    void *block = __real_realloc(old_block, size);
    if (block == nullptr) return nullptr;
    if (old_block != nullptr) forget(old_block);
    keep(block);
    return block;
  }

  // A block freed on the watched thread is no longer kept.
  void forget(void *block) {
    for (void *&kept : blocks_) {
      if (kept == block) {
        kept = nullptr;
        --kept_;
        return;
      }
    }
  }

 private:
  static HeapWatch *&current() {
    static HeapWatch *watch = nullptr;
    return watch;
  }
  void keep(void *block) {
    ++kept_;
    for (void *&slot : blocks_) {
      if (slot == nullptr) {
        slot = block;
        return;
      }
    }
    // A watch is for the few blocks of one call; losing track of one would
    // make every later count wrong.
    std::abort();
  }

  Answer answer_;
  int failing_;
  pthread_t thread_;
  int requests_ = 0;
  std::size_t largest_ = 0;
  int kept_ = 0;
  void *blocks_[64] = {};
};

}  // namespace heap_test

extern "C" {

void *__wrap_malloc(std::size_t size) {
  heap_test::HeapWatch *watch = heap_test::HeapWatch::watching();
  return watch == nullptr ? __real_malloc(size) : watch->request(1, size, false);
}

void *__wrap_calloc(std::size_t count, std::size_t size) {
  heap_test::HeapWatch *watch = heap_test::HeapWatch::watching();
  return watch == nullptr ? __real_calloc(count, size) : watch->request(count, size, true);
}

void *__wrap_realloc(void *block, std::size_t size) {
  heap_test::HeapWatch *watch = heap_test::HeapWatch::watching();
  return watch == nullptr ? __real_realloc(block, size) : watch->resize(block, size);
}

void __wrap_free(void *block) {
  heap_test::HeapWatch *watch = heap_test::HeapWatch::watching();
  if (watch != nullptr && block != nullptr) watch->forget(block);
  __real_free(block);
}
}

#ifdef HEAP_WATCH_OPERATOR_NEW
#include <new>

extern "C" {
void *__real__Znwm(std::size_t size);

// operator new(std::size_t)
void *__wrap__Znwm(std::size_t size) {
  heap_test::HeapWatch *watch = heap_test::HeapWatch::watching();
  if (watch != nullptr && !watch->serves(size)) throw std::bad_alloc();
  return __real__Znwm(size);
}
}
#endif

#endif
