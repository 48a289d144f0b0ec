#pragma once
// Bringing an application forward before acting on it.
#include "vocab/macos/actions.hpp"

namespace zimbrel::protools {

// The bundle identifier every Pro Tools command acts on.
inline constexpr const char* pro_tools = macos::actions::app_bundle(macos::actions::App::Protools).newer;

// When the frontmost application is not `bundle_id`, activates its first running instance
// (never launching it). Nothing waits for the activation, and its result is not reported.
void bring_forward(const char* bundle_id);

}  // namespace zimbrel::protools
