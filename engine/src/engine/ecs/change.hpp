#pragma once
// Change-detection views. Reading through a proxy never marks; any mutable
// access through `->` or `*` marks the value changed, even when the written
// value is equal. `set_if_neq` writes (and marks) only a different value;
// `bypass_change_detection` writes without marking.
#include <utility>

#include "engine/ecs/tick.hpp"

namespace engine {

struct ChangeView {
    ComponentTicks* ticks = nullptr;
    Tick last_run;
    Tick this_run;

    bool is_added() const { return ticks && ticks->added.is_newer_than(last_run, this_run); }
    bool is_changed() const { return ticks && ticks->changed.is_newer_than(last_run, this_run); }
    Tick last_changed() const { return ticks ? ticks->changed : Tick{}; }
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(const T* value, ChangeView view) : value_(value), view_(view) {}

    const T& operator*() const { return *value_; }
    const T* operator->() const { return value_; }
    const T& get() const { return *value_; }
    explicit operator bool() const { return value_ != nullptr; }

    bool is_added() const { return view_.is_added(); }
    bool is_changed() const { return view_.is_changed(); }

private:
    const T* value_ = nullptr;
    ChangeView view_;
};

template <class T>
class Mut {
public:
    Mut() = default;
    Mut(T* value, ChangeView view) : value_(value), view_(view) {}

    T* operator->() {
        set_changed();
        return value_;
    }
    T& operator*() {
        set_changed();
        return *value_;
    }
    const T& read() const { return *value_; }
    const T& get() const { return *value_; }
    T& bypass_change_detection() { return *value_; }
    explicit operator bool() const { return value_ != nullptr; }

    void set_changed() {
        if (view_.ticks) view_.ticks->changed = view_.this_run;
    }

    // Writes and marks only when the new value differs.
    template <class U>
    bool set_if_neq(U&& value) {
        if (*value_ == value) return false;
        *value_ = std::forward<U>(value);
        set_changed();
        return true;
    }

    bool is_added() const { return view_.is_added(); }
    bool is_changed() const { return view_.is_changed(); }

private:
    T* value_ = nullptr;
    ChangeView view_;
};

// Shared access to a resource.
template <class T>
class Res {
public:
    Res() = default;
    Res(const T* value, ChangeView view) : value_(value), view_(view) {}

    const T& operator*() const { return *value_; }
    const T* operator->() const { return value_; }
    const T& get() const { return *value_; }

    bool is_added() const { return view_.is_added(); }
    bool is_changed() const { return view_.is_changed(); }
    // Changed since this system last ran, and not by its creation.
    bool is_modified() const { return is_changed() && !is_added(); }

private:
    const T* value_ = nullptr;
    ChangeView view_;
};

// Exclusive access to a resource.
template <class T>
class ResMut : public Mut<T> {
public:
    using Mut<T>::Mut;
    bool is_modified() const { return this->is_changed() && !this->is_added(); }
};

}  // namespace engine
