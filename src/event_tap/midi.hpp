#pragma once
// MIDI input: one client ("zimbrel") with one MIDI 1.0 input port ("Input") connected to every
// source present at start. Note-on, note-off and control-change messages are logged and
// matched like key presses, on the system's MIDI thread.
#include <cstdint>
#include <string>
#include <string_view>

namespace zimbrel::event_tap::midi {

// The receiver of decoded messages: kind (0 NoteOff, 1 NoteOn, 2 CC), channel 0-15, data1
// (note or controller), data2 (velocity or value), the source's name. Runs on the MIDI thread.
using Receiver = void (*)(std::uint8_t kind, std::uint8_t channel, std::uint8_t data1, std::uint8_t data2,
                          const char* source);
void set_midi_callback(Receiver receiver);

// Creates the client and its port, connects each source present now in index order and logs
// "MIDI: Connected to <n> source(s)" through the system log. When the client or the port cannot
// be created, the system log says which instead, standard error too (a warning), and the daemon
// runs on without MIDI. Sources that appear later are not heard.
void start_midi();

// The receiver start-up registers: any kind but 1 and 2 counts as NoteOff; prints
// "MIDI [<source>] <kind> ch:<c> note:<d1> velocity:<d2>" and hands the trigger to the matcher
// (its result is not used).
void on_midi(std::uint8_t kind, std::uint8_t channel, std::uint8_t data1, std::uint8_t data2, const char* source);

// The longest source name kept, in bytes.
inline constexpr std::size_t max_name_bytes = 255;
// `name` cut to at most `max_name_bytes`, at a UTF-8 character boundary.
std::string_view cut_name(std::string_view name);

}  // namespace zimbrel::event_tap::midi
