#pragma once
// The JSON form of texture settings: {"usage":"Color","mipmaps":true,"capabilities":{"bc":false,
// "astc_ldr":false,"astc_hdr":false,"etc2":false}}. The key order differs from the fields' stored
// order on purpose: the text enters load keys and import keys, so it is fixed as written here.
#include <array>
#include <string_view>
#include <tuple>

#include "framework/assets/texture/texture_settings.h"
#include "framework/json/record.h"

template <>
struct vesk_json::JsonEnum<vesk_assets::texture::TextureUsage> {
  static constexpr std::array names = {
      vesk_json::EnumName{vesk_assets::texture::TextureUsage::Color, "Color"},
      vesk_json::EnumName{vesk_assets::texture::TextureUsage::Data, "Data"},
      vesk_json::EnumName{vesk_assets::texture::TextureUsage::Normal, "Normal"},
  };
};

template <>
struct vesk_json::JsonRecord<vesk_assets::texture::TextureCapabilities> {
  using C = vesk_assets::texture::TextureCapabilities;
  static constexpr std::string_view name = "TextureCapabilities";
  static constexpr auto fields = std::tuple{
      vesk_json::required("bc", &C::bc),
      vesk_json::required("astc_ldr", &C::astc_ldr),
      vesk_json::required("astc_hdr", &C::astc_hdr),
      vesk_json::required("etc2", &C::etc2),
  };
};

template <>
struct vesk_json::JsonRecord<vesk_assets::texture::TextureSettings> {
  using S = vesk_assets::texture::TextureSettings;
  static constexpr std::string_view name = "TextureSettings";
  static constexpr auto fields = std::tuple{
      vesk_json::required("usage", &S::usage),
      vesk_json::required("mipmaps", &S::mipmaps),
      vesk_json::required("capabilities", &S::capabilities),
  };
};
