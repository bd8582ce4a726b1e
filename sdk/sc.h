#pragma once
// The kit's console settings on this host: language, aspect ratio,
// progressive output and sound mode. They start at the defaults below and
// are taken, each later source overriding the earlier, from a settings file,
// the environment and the program's command line (SCHostLoad).
//
// Settings file: one "key = value" per line, '#' starts a comment; keys
// "language", "aspect", "progressive", "sound".
// Environment: ENGINE_SC_FILE (the settings file), ENGINE_SC_LANGUAGE,
// ENGINE_SC_ASPECT, ENGINE_SC_PROGRESSIVE, ENGINE_SC_SOUND.
// Command line: --sc-file=PATH, --sc-language=VALUE, --sc-aspect=VALUE,
// --sc-progressive=VALUE, --sc-sound=VALUE.
//
// Values, without regard to case: a language by its code or English name
// ("japanese", "english", "german", "french", "spanish", "italian", "dutch",
// "simplified-chinese", "traditional-chinese", "korean"); an aspect ratio as
// "4:3" or "16:9" (or 0, 1); progressive as "on" or "off" (or 1, 0); a sound
// mode as "mono", "stereo" or "surround" (or 0, 1, 2).
//
// Functions named SCHost... exist only on this host: the loading above, and
// the test face that sets each value directly.
#include <cstdint>

// Console language codes (SCGetLanguage).
constexpr uint8_t SC_LANG_JAPANESE = 0;
constexpr uint8_t SC_LANG_ENGLISH = 1;
constexpr uint8_t SC_LANG_GERMAN = 2;
constexpr uint8_t SC_LANG_FRENCH = 3;
constexpr uint8_t SC_LANG_SPANISH = 4;
constexpr uint8_t SC_LANG_ITALIAN = 5;
constexpr uint8_t SC_LANG_DUTCH = 6;
constexpr uint8_t SC_LANG_SIMP_CHINESE = 7;
constexpr uint8_t SC_LANG_TRAD_CHINESE = 8;
constexpr uint8_t SC_LANG_KOREAN = 9;

// Aspect ratios (SCGetAspectRatio).
constexpr uint8_t SC_ASPECT_RATIO_4x3 = 0;
constexpr uint8_t SC_ASPECT_RATIO_16x9 = 1;

// Progressive output (SCGetProgressiveMode).
constexpr uint8_t SC_PROGRESSIVE_MODE_OFF = 0;
constexpr uint8_t SC_PROGRESSIVE_MODE_ON = 1;

// Sound modes (SCGetSoundMode).
constexpr uint8_t SC_SOUND_MODE_MONO = 0;
constexpr uint8_t SC_SOUND_MODE_STEREO = 1;
constexpr uint8_t SC_SOUND_MODE_SURROUND = 2;

// The console's language; English by default.
uint8_t SCGetLanguage();
// The television's aspect ratio; 4:3 by default.
uint8_t SCGetAspectRatio();
// Whether progressive output is on; off by default.
uint8_t SCGetProgressiveMode();
// The sound mode; stereo by default.
uint8_t SCGetSoundMode();

// ---------------------------------------------------------------------------
// Host set-up

// Takes the settings from the settings file, then the environment, then the
// command line (argv[0] is skipped; arguments that are not settings are left
// alone). Returns false when a source held a value or key it does not know, or
// the settings file named could not be read; every value that was understood
// is taken all the same.
bool SCHostLoad(int argc, char const* const* argv);

// Takes the settings of one file (the format above). False as SCHostLoad.
bool SCHostLoadFile(char const* pHostPath);

// ---------------------------------------------------------------------------
// Test face

// Sets one value directly; a value outside its range is refused (false).
bool SCHostSetLanguage(uint8_t nLanguage);
bool SCHostSetAspectRatio(uint8_t nAspectRatio);
bool SCHostSetProgressiveMode(uint8_t nMode);
bool SCHostSetSoundMode(uint8_t nMode);

// Restores the defaults.
void SCHostReset();
