#include "orvella/dsp/real_fft.hpp"

#include <fftw3.h>

#include <map>
#include <mutex>
#include <new>
#include <utility>

namespace orvella::dsp {
namespace {

struct Plans {
    fftwf_plan forward = nullptr;
    fftwf_plan inverse = nullptr;
};

std::mutex& planner_lock() {
    static std::mutex lock;
    return lock;
}

// Kept for the life of the process: a plan is small and each size used by the
// system is planned once. Plans are made on scratch arrays with the alignment
// fftwf_malloc gives, which every object's buffers share, so the new-array
// execute calls below may use them.
Plans plans_for(std::size_t size) {
    std::lock_guard guard(planner_lock());
    // Never destroyed, so no object still running at exit finds its plan gone.
    static auto& cache = *new std::map<std::size_t, Plans>;
    auto it = cache.find(size);
    if (it != cache.end())
        return it->second;
    const int n = static_cast<int>(size);
    auto* time = static_cast<float*>(fftwf_malloc(sizeof(float) * size));
    auto* bins = static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * (size / 2 + 1)));
    if (time == nullptr || bins == nullptr) {
        fftwf_free(time);
        fftwf_free(bins);
        throw std::bad_alloc();
    }
    Plans plans;
    plans.forward = fftwf_plan_dft_r2c_1d(n, time, bins, FFTW_ESTIMATE);
    plans.inverse = fftwf_plan_dft_c2r_1d(n, bins, time, FFTW_ESTIMATE);
    fftwf_free(time);
    fftwf_free(bins);
    if (plans.forward == nullptr || plans.inverse == nullptr)
        throw std::bad_alloc();
    cache.emplace(size, plans);
    return plans;
}

} // namespace

RealFft::RealFft(std::size_t size) : size_(size) {
    const Plans plans = plans_for(size);
    forward_plan_ = plans.forward;
    inverse_plan_ = plans.inverse;
    time_ = static_cast<float*>(fftwf_malloc(sizeof(float) * size));
    bins_ = static_cast<std::complex<float>*>(fftwf_malloc(sizeof(fftwf_complex) * (size / 2 + 1)));
    if (time_ == nullptr || bins_ == nullptr) {
        fftwf_free(time_);
        fftwf_free(bins_);
        throw std::bad_alloc();
    }
    for (std::size_t i = 0; i < size; ++i)
        time_[i] = 0.0f;
    for (std::size_t i = 0; i <= size / 2; ++i)
        bins_[i] = {};
}

RealFft::~RealFft() {
    fftwf_free(time_);
    fftwf_free(bins_);
}

void RealFft::forward() noexcept {
    fftwf_execute_dft_r2c(static_cast<fftwf_plan>(forward_plan_), time_,
                          reinterpret_cast<fftwf_complex*>(bins_));
}

void RealFft::inverse() noexcept {
    fftwf_execute_dft_c2r(static_cast<fftwf_plan>(inverse_plan_), reinterpret_cast<fftwf_complex*>(bins_),
                          time_);
}

} // namespace orvella::dsp
