#pragma once

#include <cstdint>

/// The three models of the logger family, by their code in the information reply, history
/// files and settings (0, 1, 2).
enum class TLoggerModel : int32_t {
  A = 0,  ///< temperature
  B = 1,  ///< temperature and relative humidity
  C = 2,  ///< temperature, relative humidity and pressure
};

/// The quantities a logger measures (the dew point comes with the humidity).
struct TChannels {
  bool Temperature = true;
  bool Humidity = false;
  bool Pressure = false;
  /// Whether the dew point has values: it is computed from the humidity.
  bool DewPoint() const { return Humidity; }
};

/// The model of a code, or nothing for a code that is none of the three.
constexpr bool IsLoggerModel(int32_t code) {
  return code >= 0 && code <= 2;
}

/// The one rule of which quantities a model measures: A temperature, B also humidity, C also
/// pressure. A code that is none of the three counts as model C (every quantity), as the
/// windows do when they show a set of an unknown model.
constexpr TChannels ChannelsOf(int32_t modelCode) {
  TChannels c;
  c.Humidity = modelCode != static_cast<int32_t>(TLoggerModel::A);
  c.Pressure = modelCode != static_cast<int32_t>(TLoggerModel::A) && modelCode != static_cast<int32_t>(TLoggerModel::B);
  return c;
}
