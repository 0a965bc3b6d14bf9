#pragma once

namespace tarvex {

// The main window is busy with a sequence (`FormBusy`): the clicks, ticks and menu roads
// that test it do not start another one meanwhile. Only a FormBusyScope sets it.
class BusyMark {
public:
    BusyMark() = default;
    BusyMark(const BusyMark&) = delete;
    BusyMark& operator=(const BusyMark&) = delete;

    explicit operator bool() const { return holds_ > 0; }

private:
    friend class FormBusyScope;
    int holds_ = 0;
};

// Holds the busy mark while it lives. The mark stays set while any scope holds it: a nested
// sequence that ends leaves an outer one's mark as it found it, in whatever order they end.
class [[nodiscard]] FormBusyScope {
public:
    explicit FormBusyScope(BusyMark& mark) : mark_(mark) { ++mark_.holds_; }
    ~FormBusyScope() { --mark_.holds_; }
    FormBusyScope(const FormBusyScope&) = delete;
    FormBusyScope& operator=(const FormBusyScope&) = delete;

private:
    BusyMark& mark_;
};

} // namespace tarvex
