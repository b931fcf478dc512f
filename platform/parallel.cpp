#include "platform/parallel.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace platform {

void RunParts(int parts, const std::function<void(int)>& part, bool threaded) {
  std::vector<std::exception_ptr> thrown(static_cast<size_t>(std::max(parts, 1)));
  const auto run = [&](int i) {
    try {
      part(i);
    } catch (...) {
      thrown[size_t(i)] = std::current_exception();
    }
  };
  {
    std::vector<std::jthread> threads;  // joined on the way out
    for (int i = 1; i < parts; ++i) {
      if (!threaded) {
        run(i);
        continue;
      }
      try {
        threads.emplace_back(run, i);
      } catch (const std::system_error&) {
        run(i);  // no thread to be had: this one runs it
      }
    }
    run(0);
  }
  for (const std::exception_ptr& e : thrown)
    if (e) std::rethrow_exception(e);
}

}  // namespace platform
