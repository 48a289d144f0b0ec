/*
 * Holds the built-in fixture as one raw JSON literal and hands it out unparsed, so the text lives
 * in static storage for the whole program. The loader applies it in the order of its machine
 * table: settings, volumes and MIDI sources first, then every application, of which only the two
 * marked running are launched with their given pids, and last the frontmost application, which is
 * looked up among those just made. The first application's menu_bar is a string, which selects the
 * built-in, lazily made menu bar and adds every built-in popup list, while the others list their
 * menus inline. Templates and on_key reactions are left in the document and read only when a
 * window opens or a key arrives.
 */
#include "sim/default_fixture.hpp"

namespace zimbrel::sim {

namespace {

// Pro Tools running and frontmost with its Edit window, menu bar and popups; Finder running;
// the other target applications installed; two external volumes and the internal one; two
// MIDI sources; accessibility granted.
constexpr std::string_view text = R"json({
  "clock": "real",
  "accessibility": true,
  "symbol_images": true,
  "secrets": ["Tr4ck!", "mix down"],
  "mouse": [720, 450],
  "frontmost": "com.avid.ProTools",
  "volumes": [
    {"path": "/", "name": "Macintosh HD", "internal": true, "local": true, "browsable": true},
    {"path": "/Volumes/SFX Library", "name": "SFX Library", "internal": false, "local": true, "browsable": true},
    {"path": "/Volumes/Session Drive", "name": "Session Drive", "internal": false, "local": true, "browsable": true},
    {"path": "/System/Volumes/VM", "name": "VM", "hidden": true, "internal": true, "local": true, "browsable": false}
  ],
  "midi_sources": [{"name": "Pad"}, {"name": "Keys"}],
  "apps": [
    {
      "bundle_id": "com.avid.ProTools", "name": "Pro Tools", "location": "/Applications/Pro Tools.app",
      "running": true, "pid": 501,
      "menu_bar": "protools",
      "windows": [
        {"role": "AXWindow", "subrole": "AXStandardWindow", "title": "Edit: Feature Reel 3", "frame": [0, 25, 1440, 875],
         "children": [
           {"role": "AXGroup", "description": "Edit Window Toolbar", "frame": [0, 47, 1440, 40], "children": [
             {"role": "AXPopUpButton", "id": "sta0", "title": "Nudge", "value": "1 frame", "popup": "nudge_value", "frame": [600, 55, 90, 20]},
             {"role": "AXPopUpButton", "id": "Valu", "title": "Grid", "value": "1 frame", "popup": "grid_value", "frame": [700, 55, 90, 20]}
           ]},
           {"role": "AXGroup", "description": "Tracks", "frame": [0, 90, 200, 300], "children": [
             {"role": "AXButton", "id": "SHlb", "title": "Tracks", "popup": "track_list", "frame": [10, 95, 80, 20]}
           ]},
           {"role": "AXGroup", "description": "Groups", "frame": [0, 400, 200, 200], "children": [
             {"role": "AXButton", "id": "EGlb", "title": "Groups", "popup": "group_list", "frame": [10, 405, 80, 20]}
           ]},
           {"role": "AXGroup", "description": "Clips", "frame": [1240, 90, 200, 500], "children": [
             {"role": "AXButton", "id": "ARlc", "title": "Clips", "popup": "clip_list", "frame": [1250, 95, 80, 20]},
             {"role": "AXButton", "id": "SBfb", "description": "Clip List Filter", "popup": "clip_filter", "frame": [1340, 95, 30, 20]}
           ]},
           {"role": "AXGroup", "title": "Dialog 1", "description": "Audio Track", "frame": [210, 100, 1020, 80], "children": [
             {"role": "AXButton", "id": "name", "value": "Dialog 1", "popup": "track_name", "frame": [215, 105, 100, 20]}
           ]},
           {"role": "AXGroup", "title": "FX 1", "description": "Audio Track", "frame": [210, 190, 1020, 80], "children": [
             {"role": "AXButton", "id": "name", "value": "FX 1", "popup": "track_name", "frame": [215, 195, 100, 20]}
           ]}
         ]}
      ],
      "templates": {
        "run_at_this_time": {"role": "AXWindow", "subrole": "AXDialog", "title": "", "close_button": false, "children": [
          {"role": "AXGroup", "children": [
            {"role": "AXStaticText", "id": "main", "value": "This command cannot be run at this time because the transport is running."},
            {"role": "AXButton", "id": "btn0", "title": "OK", "press": "close"}]}]},
        "extend_fade": {"role": "AXWindow", "subrole": "AXDialog", "title": "", "close_button": false, "children": [
          {"role": "AXGroup", "children": [
            {"role": "AXStaticText", "id": "main", "value": "Cannot extend the fade past the boundaries of the clip."},
            {"role": "AXButton", "id": "btn0", "title": "OK", "press": "close"}]}]},
        "no_audio": {"role": "AXWindow", "subrole": "AXDialog", "title": "", "close_button": false, "children": [
          {"role": "AXGroup", "children": [
            {"role": "AXStaticText", "id": "main", "value": "No audio was selected."},
            {"role": "AXButton", "id": "btn0", "title": "OK", "press": "close"}]}]},
        "no_voice": {"role": "AXWindow", "subrole": "AXDialog", "title": "", "close_button": false, "children": [
          {"role": "AXGroup", "children": [
            {"role": "AXStaticText", "id": "main", "value": "The selected track has no active voice assigned."},
            {"role": "AXButton", "id": "btn0", "title": "OK", "press": "close"}]}]},
        "paste_mismatch": {"role": "AXWindow", "subrole": "AXDialog", "title": "", "close_button": false, "children": [
          {"role": "AXGroup", "children": [
            {"role": "AXStaticText", "id": "main", "value": "The clipboard contents do not match the paste destination."},
            {"role": "AXButton", "id": "btn0", "title": "OK", "press": "close"}]}]},
        "Save Copy In...": {"role": "AXWindow", "subrole": "AXDialog", "title": "Save Copy In...", "children": [
          {"role": "AXCheckBox", "title": "Audio Files", "value": 0},
          {"role": "AXCheckBox", "title": "Main Playlist Only", "value": 0},
          {"role": "AXCheckBox", "title": "Selected Tracks Only", "value": 0},
          {"role": "AXCheckBox", "title": "Selected Timeline Range Only", "value": 0},
          {"role": "AXButton", "title": "Cancel", "press": "close"},
          {"role": "AXButton", "title": "OK", "press": "close"}]},
        "Processing": {"role": "AXWindow", "subrole": "AXDialog", "title": "Processing", "close_button": false,
          "auto_close_ms": 100, "children": [{"role": "AXProgressIndicator", "description": "progress"}]},
        "Audio Suite: D-Verb": {"role": "AXWindow", "subrole": "AXStandardWindow", "title": "Audio Suite: D-Verb", "children": [
          {"role": "AXButton", "title": "Preview Processing"}, {"role": "AXButton", "title": "Analyze"},
          {"role": "AXButton", "title": "Render", "opens": "Processing"}]},
        "Audio Suite: EQ3 7-Band": {"role": "AXWindow", "subrole": "AXStandardWindow", "title": "Audio Suite: EQ3 7-Band", "children": [
          {"role": "AXButton", "title": "Preview Processing"}, {"role": "AXButton", "title": "Render", "opens": "Processing"}]},
        "Audio Suite: Gain": {"role": "AXWindow", "subrole": "AXStandardWindow", "title": "Audio Suite: Gain", "children": [
          {"role": "AXButton", "title": "Preview Processing"}, {"role": "AXButton", "title": "Analyze"},
          {"role": "AXButton", "title": "Render", "opens": "Processing"}]},
        "Audio Suite: RX 11 Connect": {"role": "AXWindow", "subrole": "AXStandardWindow", "title": "Audio Suite: RX 11 Connect", "children": [
          {"role": "AXButton", "title": "Analyze"}, {"role": "AXButton", "title": "Render", "opens": "Processing"}]},
        "Audio Suite: SpectraLayers Bridge: Edit": {"role": "AXWindow", "subrole": "AXStandardWindow",
          "title": "Audio Suite: SpectraLayers Bridge: Edit", "children": [
          {"role": "AXButton", "title": "Analyze"}, {"role": "AXButton", "title": "Render", "opens": "Processing"}]}
      }
    },
    {
      "bundle_id": "com.apple.finder", "name": "Finder", "location": "/System/Library/CoreServices/Finder.app",
      "running": true, "pid": 301,
      "menu_bar": [
        {"title": "Apple", "items": [{"title": "About This Mac"}]},
        {"title": "Finder", "items": [{"title": "About Finder"}, {"title": "Empty Trash..."}]},
        {"title": "File", "items": [{"title": "New Finder Window"}, {"title": "Eject"}]},
        {"title": "Edit", "items": [{"title": "Undo"}, {"title": "Copy"}, {"title": "Paste"}]}
      ],
      "windows": [{"role": "AXWindow", "subrole": "AXStandardWindow", "title": "Sessions", "frame": [200, 200, 800, 500]}]
    },
    {
      "bundle_id": "com.cockos.reaper", "name": "REAPER", "location": "/Applications/REAPER.app",
      "menu_bar": [
        {"title": "REAPER", "items": [{"title": "About REAPER"}, {"title": "Quit REAPER"}]},
        {"title": "File", "items": [{"title": "Save project"}, {"title": "Render..."}]},
        {"title": "Edit", "items": [{"title": "Undo"}, {"title": "Copy"}, {"title": "Paste"}]}
      ],
      "windows": [{"role": "AXWindow", "subrole": "AXStandardWindow", "title": "REAPER v7 - untitled"}]
    },
    {
      "bundle_id": "com.soundminer.v7", "name": "Soundminer", "location": "/Applications/Soundminer v7.app",
      "menu_bar": [
        {"title": "Soundminer", "items": [{"title": "About Soundminer"}, {"title": "Quit Soundminer"}]},
        {"title": "File", "items": [{"title": "Open Database..."}]},
        {"title": "DAW", "items": [{"title": "Pro Tools"}, {"title": "Soundminer Reaper Extension"}, {"title": "Soundminer"},
          {"title": "iZotope RX 11"}, {"title": "Sorvane"}, {"title": "Matchbox"}, {"title": "Envy"},
          {"title": "SpectraLayers"}, {"title": "    No DAW    "}]},
        {"title": "Transfer", "items": [{"title": "Spot To DAW"}, {"title": "Bring Into DAW"}, {"title": "Send Files to DAW"}]}
      ],
      "windows": [{"role": "AXWindow", "subrole": "AXStandardWindow", "title": "Soundminer - SFX Library", "children": [
        {"role": "AXButton", "title": "setTransfer"}, {"role": "AXButton", "title": "Spot"}]}]
    },
    {
      "bundle_id": "com.izotope.RX11", "name": "iZotope RX 11", "location": "/Applications/iZotope RX 11 Audio Editor.app",
      "menu_bar": [
        {"title": "iZotope RX 11", "items": [{"title": "About iZotope RX 11"}, {"title": "Quit iZotope RX 11"}]},
        {"title": "File", "items": [{"title": "Save"}]}
      ],
      "windows": [{"role": "AXWindow", "subrole": "AXStandardWindow", "title": "iZotope RX 11"}],
      "on_key": {"36/0x100000": "open:progress"},
      "templates": {
        "progress": {"role": "AXWindow", "subrole": "AXFloatingWindow", "title": "Processing", "auto_close_ms": 150,
          "children": [{"role": "AXButton", "description": "TaskProgressView Cancel"}]}
      }
    },
    {
      "bundle_id": "com.Steinberg.SpectraLayers12", "name": "SpectraLayers 12", "location": "/Applications/SpectraLayers 12.app",
      "menu_bar": [{"title": "SpectraLayers 12", "items": [{"title": "Quit SpectraLayers 12"}]}],
      "windows": [{"role": "AXWindow", "subrole": "AXStandardWindow", "title": "SpectraLayers 12"}],
      "on_key": {"36/0x140000": "front:com.avid.ProTools"}
    },
    {
      "bundle_id": "com.thecargocult.matchbox", "name": "Matchbox", "location": "/Applications/Matchbox.app",
      "menu_bar": [{"title": "Matchbox", "items": [{"title": "Quit Matchbox"}]},
        {"title": "Reconform", "items": [{"title": "Jump DAW between Old / New"}]}],
      "windows": [{"role": "AXWindow", "subrole": "AXStandardWindow", "title": "Matchbox"}]
    },
    {
      "bundle_id": "com.thecargocult.envyeditor", "name": "Envy", "location": "/Applications/Envy.app",
      "menu_bar": [{"title": "Envy", "items": [{"title": "Quit Envy"}]}],
      "windows": [{"role": "AXWindow", "subrole": "AXStandardWindow", "title": "Envy"}]
    },
    {
      "bundle_id": "com.tamberlin.sorvane", "name": "Sorvane", "location": "/Applications/Sorvane.app",
      "menu_bar": [{"title": "Sorvane", "items": [{"title": "Quit Sorvane"}]}],
      "windows": [{"role": "AXWindow", "subrole": "AXStandardWindow", "title": "Sorvane"}]
    }
  ]
})json";

}  // namespace

// Returns a view of a constant with static storage duration, so the view stays valid for the
// program's life and every call gives the same text; callers may keep it without copying.
std::string_view default_fixture() { return text; }

}  // namespace zimbrel::sim
