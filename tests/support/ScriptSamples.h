#pragma once

#include <array>
#include <string_view>

namespace orvane::test {

// Short texts in twenty scripts. Their fonts come from more font files than cairo keeps open at
// once (ten), which is what drawing on several threads must survive.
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
