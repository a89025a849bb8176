#pragma once
// Owner of one COM reference: AddRef when copied in, Release when it goes.
#include <unknwn.h>

#include <utility>

namespace dj::webview {

template <typename T>
class ComRef {
  public:
    ComRef() = default;
    // Takes a new reference to an object the caller keeps its own reference to.
    static ComRef Share(T* object) {
        if (object) object->AddRef();
        return ComRef(object);
    }
    // Adopts a reference the caller already owns (an out parameter of a Create call).
    static ComRef Adopt(T* object) { return ComRef(object); }

    ~ComRef() { Reset(); }
    ComRef(const ComRef& other) : object_(other.object_) {
        if (object_) object_->AddRef();
    }
    ComRef& operator=(const ComRef& other) {
        ComRef copy(other);
        std::swap(object_, copy.object_);
        return *this;
    }
    ComRef(ComRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    ComRef& operator=(ComRef&& other) noexcept {
        if (this != &other) {
            Reset();
            object_ = std::exchange(other.object_, nullptr);
        }
        return *this;
    }

    T* Get() const { return object_; }
    T* operator->() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }
    void Reset() {
        if (T* old = std::exchange(object_, nullptr)) old->Release();
    }
    // For Create calls that fill a T**: the old reference is released first.
    T** Put() {
        Reset();
        return &object_;
    }

  private:
    explicit ComRef(T* object) : object_(object) {}
    T* object_ = nullptr;
};

}  // namespace dj::webview
