#pragma once

namespace qor {

// Base of objects that others point into: a copy or a move would leave those
// pointers aimed at the wrong object.
class noncopymovable {
public:
    noncopymovable(const noncopymovable&) = delete;
    noncopymovable& operator=(const noncopymovable&) = delete;
    noncopymovable(noncopymovable&&) = delete;
    noncopymovable& operator=(noncopymovable&&) = delete;

protected:
    noncopymovable() = default;
    ~noncopymovable() = default;
};

} // namespace qor
