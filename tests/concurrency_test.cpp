// The editor thread and a state load race the audio thread. Built with
// -fsanitize=thread this proves the locking; without it, it still checks
// that nothing deadlocks and the audio thread keeps running.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "test_host.h"

namespace {

TEST(Concurrency, EditorAndStateLoadsRaceTheAudioThread) {
    morvane_test::PluginFixture f;
    auto& p = f.p();
    const qor::StateMap init = p.init_state;
    std::atomic<bool> done{false};
    std::atomic<long> blocks{0};

    std::thread audio([&] {
        morvane_test::StereoOut<float> out;
        int i = 0;
        while (!done.load()) {
            p.clear_events();
            p.push_event(qor::Event::note_on(0, static_cast<std::uint8_t>(48 + i % 24), 90));
            p.push_event(qor::Event::note_off(9, static_cast<std::uint8_t>(48 + (i + 12) % 24)));
            p.filter1_cutoff.set_display(200.0f + static_cast<float>(i % 1000));   // host automation
            p.apply(Morvane::key::Filter1Cutoff);
            out.render(p, static_cast<std::uint32_t>(1 + (i * 53) % 512));
            ++i;
            blocks.fetch_add(1);
        }
    });

    const std::vector<Morvane::ShapePoint> points = {{0, 0, 0.5f}, {0.4f, 1, 0.3f}, {1, 0, 0.5f}};
    for (int i = 0; i < 300; ++i) {
        {
            std::lock_guard lock(p.command_lock());
            p.set_wave_waveform(i % 4, i % 16);
            p.set_wave_points((i + 1) % 4, points);
            p.set_xmod_mode(i % 2, i % 4);
            // Effects switched on get their lines on this thread.
            p.effects.reverb_on = i % 3 == 0;
            p.effects.delay_on = i % 5 == 0;
            p.queue_key(Morvane::key::ReverbOn);
            p.queue_key(Morvane::key::DelayOn);
            p.set_mod_points_b(i % 4, points);
            p.set_xform_curve(i % 4, points);
            p.set_mod_unipolar(i % 4, i % 2 == 0);
            p.set_unison_voices(1 + i % 7);
            p.set_osc_unison(i % 2, i % 3 == 0);
            p.set_phaser_polarity(i % 2 == 1);
            p.matrix[i % 41] = {{static_cast<std::uint8_t>(i % 17), 0, 10.0f}};
            p.apply_matrix_destination(i % 41);
            if (i % 50 == 0) p.set_oversampling(i % 100 == 0);
            p.tune.set_display(static_cast<float>(i % 24));
        }
        p.parameter_edited(p.tune);
        if (i % 10 == 0) p.apply_state(init, true);
        if (i % 25 == 0) {
            std::lock_guard lock(p.command_lock());
            qor::StateMap saved;
            p.collect_state(saved, true);
        }
    }
    while (blocks.load() < 100) std::this_thread::yield();
    done = true;
    audio.join();
    EXPECT_GE(blocks.load(), 100);
}

} // namespace
