#pragma once

#include <array>
#include <string_view>

namespace orvane::test {

// Short texts in twenty scripts. Their fonts come from more than a dozen font files, which
// drawing on several threads at once must share.
inline constexpr std::array<std::string_view, 20> manyScriptSamples{"Zoë Ελλάδα Москва",
                                                                    "עברית",
                                                                    "العربية",
                                                                    "नमस्ते",
                                                                    "ภาษาไทย",
                                                                    "東京 ひらがな",
                                                                    "한국어",
                                                                    "বাংলা",
                                                                    "தமிழ்",
                                                                    "ગુજરાતી",
                                                                    "ਪੰਜਾਬੀ",
                                                                    "తెలుగు",
                                                                    "ಕನ್ನಡ",
                                                                    "മലയാളം",
                                                                    "ქართული",
                                                                    "Հայերեն",
                                                                    "አማርኛ",
                                                                    "සිංහල",
                                                                    "ខ្មែរ",
                                                                    "ລາວ"};

} // namespace orvane::test
