/*
 * Routes a slot's calls to whichever filter is installed: each filter type has a constant table of
 * function pointers, and the slot keeps a pointer to one table beside the raw bytes in which the
 * filter object is built. set_type destroys the old object, then constructs the new one in the
 * same bytes; later calls go through the current table. Pointer and bytes must change together,
 * because a table's functions cast the bytes to their own type. An empty slot uses a table of
 * do-nothing functions, so callers need no null check.
 */
#include "engine/filters/filter_slot.h"

#include <new>
#include <type_traits>

#include "engine/filters/comb_filter.h"
#include "engine/filters/ladder_filters.h"
#include "engine/filters/two_pole_filters.h"

namespace Morvane {

// The type-erased operations of one filter type on the state in a slot.
struct FilterOps {
    void (*install)(void* state, float sample_rate, F4 g, CombLines& lines);
    void (*process)(void* state, StereoBlock4& block, F4 g_target, F4 resonance);
    void (*reset)(void* state, F4 g);
    void (*set_sample_rate)(void* state, float rate);
    void (*release)(void* state);
};

namespace {

// Hosts report any rate; keep divisions finite and the comb lines a sane size.
float usable_sample_rate(float rate) {
    constexpr float kLowest = 1000.0f;
    constexpr float kHighest = 1536000.0f;
    // Written as a negation so that NaN, which fails every comparison, also gives 1000.
    if (!(rate >= kLowest)) return kLowest;
    return rate > kHighest ? kHighest : rate;
}

template <class Filter>
Filter* state_of(void* state) {
    // The same bytes hold objects of different types over time; launder yields a pointer to the
    // one living there now.
    return std::launder(static_cast<Filter*>(state));
}

// Types with delay lines run on the slot's lines.
template <class Filter, auto... kExtra>
constexpr FilterOps kOpsOf{
    [](void* state, float sample_rate, F4 g, [[maybe_unused]] CombLines& lines) {
        // Chosen by constructor signature: a filter that accepts CombLines& gets the slot's lines,
        // and kExtra supplies the comb's polarity.
        if constexpr (std::is_constructible_v<Filter, float, F4, CombLines&, decltype(kExtra)...>)
            ::new (state) Filter(sample_rate, g, lines, kExtra...);
        else
            ::new (state) Filter(sample_rate, g, kExtra...);
    },
    [](void* state, StereoBlock4& block, F4 g_target, F4 resonance) {
        state_of<Filter>(state)->process(block, g_target, resonance);
    },
    [](void* state, F4 g) { state_of<Filter>(state)->reset(g); },
    [](void* state, float rate) { state_of<Filter>(state)->set_sample_rate(rate); },
    [](void* state) { state_of<Filter>(state)->~Filter(); },
};

constexpr FilterOps kPassThroughOps{
    [](void*, float, F4, CombLines&) {},
    [](void*, StereoBlock4&, F4, F4) {},
    [](void*, F4) {},
    [](void*, float) {},
    [](void*) {},
};

// Indexed by FilterType.
constexpr const FilterOps* kTypeOps[kFilterTypeCount] = {
    &kOpsOf<SkLowpass2>,
    &kOpsOf<MoLowpass4>,
    &kOpsOf<AcidLowpass4>,
    &kOpsOf<SkBandpass2>,
    &kOpsOf<MoBandpass4>,
    &kOpsOf<SkHighpass2>,
    &kOpsOf<MoHighpass4>,
    &kOpsOf<Notch2>,
    &kOpsOf<CombFilter, CombPolarity::Positive>,
    &kOpsOf<CombFilter, CombPolarity::Negative>,
};

template <class... Filters>
constexpr bool fit_in_slot(std::size_t bytes) {
    // 16 matches the alignment of state_; placement new checks neither size nor alignment.
    return ((sizeof(Filters) <= bytes && alignof(Filters) <= 16) && ...);
}

} // namespace

FilterSlot::FilterSlot() : ops_(&kPassThroughOps) {
    static_assert(fit_in_slot<SkLowpass2, SkBandpass2, SkHighpass2, Notch2, MoLowpass4, AcidLowpass4,
                              MoBandpass4, MoHighpass4, CombFilter>(kStateBytes),
                  "a filter state outgrew its slot");
}

// Runs before the members are destroyed, so a comb's borrowed lines still exist here.
FilterSlot::~FilterSlot() { ops_->release(state_); }

// At 48000, 4800 frames are wanted, 8192 are taken, and two lines of four lanes need 65536 floats.
std::size_t FilterSlot::comb_line_floats(float rate) { return CombLines::floats_for(usable_sample_rate(rate)); }

void FilterSlot::set_type(int type, float sample_rate, F4 g) {
    ops_->release(state_);
    // Must precede install: if that throws, a later release would otherwise destroy the old filter
    // twice.
    ops_ = &kPassThroughOps;
    type_ = kFilterPassThrough;
    if (type < 0 || type >= kFilterTypeCount) return;
    const FilterOps* ops = kTypeOps[type];
    // Comb lines of the slot's own may grow and throw; the slot then stays
    // pass-through.
    ops->install(state_, usable_sample_rate(sample_rate), g, comb_lines_);
    ops_ = ops;
    type_ = type;
}

void FilterSlot::set_sample_rate(float rate) { ops_->set_sample_rate(state_, usable_sample_rate(rate)); }

void FilterSlot::reset(F4 g) { ops_->reset(state_, g); }

void FilterSlot::process(StereoBlock4& block, F4 g_target, F4 resonance) {
    ops_->process(state_, block, g_target, resonance);
}

} // namespace Morvane
