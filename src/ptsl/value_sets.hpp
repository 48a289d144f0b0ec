#pragma once
// The value sets of the scripting service: enumerations that travel in request and reply
// bodies under their full names, prefix included ("ETool_Selector"), or as their numbers
// (a member's number is its position in the set).
//
// One X-macro list per set, one row per member in number order. The C++ member is the
// name after the prefix; the described name (what the body writer writes and the reply
// reader matches first) is the full name.
#include <array>
#include <cstdint>
#include <string_view>

#include "vocab/hotkeys/describe.hpp"

namespace zimbrel::ptsl {

// clang-format off
#define ZIMBREL_PTSL_TLTYPE(X) \
  X(TLType, Unknown)                   \
  X(TLType, Samples)                   \
  X(TLType, Ticks)                     \
  X(TLType, Frames)                    \
  X(TLType, MinSecs)                   \
  X(TLType, TimeCode)                  \
  X(TLType, BarsBeats)                 \
  X(TLType, FeetFrames)                \
  X(TLType, Seconds)

#define ZIMBREL_PTSL_TBOOL(X) \
  X(TBool, Unknown)                  \
  X(TBool, None)                     \
  X(TBool, False)                    \
  X(TBool, True)

#define ZIMBREL_PTSL_TUVIDEO(X) \
  X(TUVideo, Unknown)                    \
  X(TUVideo, None)                       \
  X(TUVideo, In)                         \
  X(TUVideo, Out)

#define ZIMBREL_PTSL_TOOPTIONS(X) \
  X(TOOptions, Unknown)                      \
  X(TOOptions, BarsBeats)                    \
  X(TOOptions, MinSecs)                      \
  X(TOOptions, TimeCode)                     \
  X(TOOptions, FeetFrames)                   \
  X(TOOptions, Samples)

#define ZIMBREL_PTSL_EMODE(X)        \
  X(EMode, Unknown)                         \
  X(EMode, Shuffle)                         \
  X(EMode, Slip)                            \
  X(EMode, Spot)                            \
  X(EMode, GridAbsolute)                    \
  X(EMode, GridRelative)                    \
  X(EMode, ShuffleSnapToGridAbsolute)       \
  X(EMode, SlipSnapToGridAbsolute)          \
  X(EMode, SpotSnapToGridAbsolute)          \
  X(EMode, ShuffleSnapToGridRelative)       \
  X(EMode, SlipSnapToGridRelative)          \
  X(EMode, SpotSnapToGridRelative)

#define ZIMBREL_PTSL_ETOOL(X) \
  X(ETool, Unknown)                  \
  X(ETool, ZoomNormal)               \
  X(ETool, ZoomSingle)               \
  X(ETool, TrimStandard)             \
  X(ETool, TrimTce)                  \
  X(ETool, TrimScrub)                \
  X(ETool, TrimLoop)                 \
  X(ETool, Selector)                 \
  X(ETool, GrabberTime)              \
  X(ETool, GrabberSeparation)        \
  X(ETool, GrabberObject)            \
  X(ETool, SmartTool)                \
  X(ETool, Scrubber)                 \
  X(ETool, PencilFreeHand)           \
  X(ETool, PencilLine)               \
  X(ETool, PencilTriangle)           \
  X(ETool, PencilSquare)             \
  X(ETool, PencilRandom)             \
  X(ETool, PencilParabolic)          \
  X(ETool, PencilSCurve)

#define ZIMBREL_PTSL_THEIGHT(X) \
  X(THeight, Unknown)                    \
  X(THeight, Micro)                      \
  X(THeight, Mini)                       \
  X(THeight, Small)                      \
  X(THeight, Medium)                     \
  X(THeight, Large)                      \
  X(THeight, Jumbo)                      \
  X(THeight, Extreme)                    \
  X(THeight, FitToWindow)

#define ZIMBREL_PTSL_ADOPTIONS(X) \
  X(ADOptions, Unknown)                      \
  X(ADOptions, AllAutomation)                \
  X(ADOptions, PanAutomation)                \
  X(ADOptions, PlugInAutomation)             \
  X(ADOptions, ClipGain)                     \
  X(ADOptions, ClipEffects)

#define ZIMBREL_PTSL_STCRATE(X) \
  X(STCRate, Unknown)                    \
  X(STCRate, Fps23976)                   \
  X(STCRate, Fps24)                      \
  X(STCRate, Fps25)                      \
  X(STCRate, Fps2997)                    \
  X(STCRate, Fps2997Drop)                \
  X(STCRate, Fps30)                      \
  X(STCRate, Fps30Drop)                  \
  X(STCRate, Fps47952)                   \
  X(STCRate, Fps48)                      \
  X(STCRate, Fps50)                      \
  X(STCRate, Fps5994)                    \
  X(STCRate, Fps5994Drop)                \
  X(STCRate, Fps60)                      \
  X(STCRate, Fps60Drop)                  \
  X(STCRate, Fps100)                     \
  X(STCRate, Fps11988)                   \
  X(STCRate, Fps11988Drop)               \
  X(STCRate, Fps120)                     \
  X(STCRate, Fps120Drop)

#define ZIMBREL_PTSL_TPROPERTIES(X) \
  X(TProperties, Unknown)                        \
  X(TProperties, Marker)                         \
  X(TProperties, Selection)                      \
  X(TProperties, None)

#define ZIMBREL_PTSL_MLREFERENCE(X) \
  X(MLReference, Unknown)                        \
  X(MLReference, BarBeat)                        \
  X(MLReference, Absolute)                       \
  X(MLReference, FollowTrackTimebase)

#define ZIMBREL_PTSL_MARKERLOCATION(X) \
  X(MarkerLocation, Unknown)                           \
  X(MarkerLocation, MainRuler)                         \
  X(MarkerLocation, Track)                             \
  X(MarkerLocation, NamedRuler)

// The sets below are used with one member only, inside fixed bodies and raw comparisons.
#define ZIMBREL_PTSL_TLFILTER(X) \
  X(TLFilter, All)

#define ZIMBREL_PTSL_TASTATE(X) \
  X(TAState, Set)

#define ZIMBREL_PTSL_PSOPTIONS(X) \
  X(PSOptions, RepeatToFillSelection)

// Every set: its C++ name (also the prefix of its members' names) and its list.
#define ZIMBREL_PTSL_VALUE_SETS(X)              \
  X(TLType, ZIMBREL_PTSL_TLTYPE)                 \
  X(TBool, ZIMBREL_PTSL_TBOOL)                   \
  X(TUVideo, ZIMBREL_PTSL_TUVIDEO)               \
  X(TOOptions, ZIMBREL_PTSL_TOOPTIONS)           \
  X(EMode, ZIMBREL_PTSL_EMODE)                   \
  X(ETool, ZIMBREL_PTSL_ETOOL)                   \
  X(THeight, ZIMBREL_PTSL_THEIGHT)               \
  X(ADOptions, ZIMBREL_PTSL_ADOPTIONS)           \
  X(STCRate, ZIMBREL_PTSL_STCRATE)               \
  X(TProperties, ZIMBREL_PTSL_TPROPERTIES)       \
  X(MLReference, ZIMBREL_PTSL_MLREFERENCE)       \
  X(MarkerLocation, ZIMBREL_PTSL_MARKERLOCATION) \
  X(TLFilter, ZIMBREL_PTSL_TLFILTER)             \
  X(TAState, ZIMBREL_PTSL_TASTATE)               \
  X(PSOptions, ZIMBREL_PTSL_PSOPTIONS)
// clang-format on

#define ZIMBREL_PTSL_MEMBER_ID(set, id) id,
#define ZIMBREL_PTSL_SET_ENUM(set, list) enum class set : std::int32_t { list(ZIMBREL_PTSL_MEMBER_ID) };
ZIMBREL_PTSL_VALUE_SETS(ZIMBREL_PTSL_SET_ENUM)
#undef ZIMBREL_PTSL_SET_ENUM
#undef ZIMBREL_PTSL_MEMBER_ID

// Other spellings a reply may use for a member, beside its full name and its number: the
// service names the 29.97 drop-frame rate in two ways of its own.
template <class E>
struct Aliases {
  static constexpr std::array<describe::Member<E>, 0> members{};
};
template <>
struct Aliases<STCRate> {
  static constexpr std::array members{describe::Member<STCRate>{"SSTCRate_Fps2997Drop", STCRate::Fps2997Drop},
                                      describe::Member<STCRate>{"STCR_Fps2997Drop", STCRate::Fps2997Drop}};
};

}  // namespace zimbrel::ptsl

namespace zimbrel::describe {

#define ZIMBREL_PTSL_SET_DESCRIBE(set, list)                        \
  template <>                                                       \
  struct Enum<ptsl::set> {                                          \
    using E = ptsl::set;                                            \
    static constexpr std::string_view name = "ptsl." #set;          \
    static constexpr std::array members{list(ZIMBREL_PTSL_MEMBER)}; \
  };
#define ZIMBREL_PTSL_MEMBER(set, id) ::zimbrel::describe::Member<E>{#set "_" #id, E::id},
ZIMBREL_PTSL_VALUE_SETS(ZIMBREL_PTSL_SET_DESCRIBE)
#undef ZIMBREL_PTSL_MEMBER
#undef ZIMBREL_PTSL_SET_DESCRIBE

}  // namespace zimbrel::describe
