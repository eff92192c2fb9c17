/*
 * Each press is compared with the stored one, then replaces it as the reference for the next.
 */
#include "framework/gui/double_click.h"

#include <cstdlib>

namespace qor {

bool DoubleClickDetector::press(int button, std::int32_t x, std::int32_t y, std::uint32_t time) {
    // Unsigned subtraction survives the clock wrapping: 5 - 0xFFFFFFFB is 10 ms.
    const bool doubled = armed_ && button == button_ && time - time_ <= settings_.time_ms &&
                         std::abs(x - x_) <= settings_.distance && std::abs(y - y_) <= settings_.distance;
    armed_ = !doubled;
    button_ = button;
    x_ = x;
    y_ = y;
    time_ = time;
    return doubled;
}

} // namespace qor
