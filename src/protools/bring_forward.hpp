#pragma once
// Bringing an application forward before acting on it.

namespace zimbrel::protools {

// The bundle identifier every Pro Tools command acts on.
inline constexpr const char* pro_tools = "com.avid.ProTools";

// When the frontmost application is not `bundle_id`, activates its first running instance
// (never launching it). Nothing waits for the activation, and its result is not reported.
void bring_forward(const char* bundle_id);

}  // namespace zimbrel::protools
