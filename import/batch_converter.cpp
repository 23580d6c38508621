#include "import/batch_converter.h"

namespace importador {

BatchConverter::BatchConverter(const LineConverter& converter) : converter_(converter) {
  helper_ = std::thread([this] { Run(); });
}

BatchConverter::~BatchConverter() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    closing_ = true;
  }
  cv_.notify_all();
  helper_.join();
}

void BatchConverter::ConvertRange(const Work& work, std::string* scratch) const {
  const size_t length = converter_.record_length();
  for (size_t i = work.begin; i < work.end; i++) {
    bool ok = false;
    try {
      ok = converter_.ConvertClean((*work.lines)[i], work.records + i * length, scratch);
    } catch (...) {
      ok = false;  // the full way meets it again and reports it
    }
    work.ok[i] = ok ? 1 : 0;
  }
}

void BatchConverter::Convert(const std::vector<std::string_view>& lines, char* records,
                             uint8_t* ok) {
  const size_t half = lines.size() / 2;
  {
    std::lock_guard<std::mutex> lock(mu_);
    helper_work_ = {&lines, records, ok, half, lines.size()};
    helper_has_work_ = true;
  }
  cv_.notify_all();
  ConvertRange({&lines, records, ok, 0, half}, &scratch_[0].text);
  std::unique_lock<std::mutex> lock(mu_);
  cv_.wait(lock, [this] { return !helper_has_work_; });
}

void BatchConverter::Run() {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    cv_.wait(lock, [this] { return helper_has_work_ || closing_; });
    if (closing_) return;
    const Work work = helper_work_;
    lock.unlock();
    ConvertRange(work, &scratch_[1].text);
    lock.lock();
    helper_has_work_ = false;
    cv_.notify_all();
  }
}

}  // namespace importador
