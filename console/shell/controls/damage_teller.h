#pragma once

#include <QString>
#include <functional>
#include <memory>

namespace controls {

// Gives the registry its teller of damaged hives (platform/registry/damage_teller.h) for the
// life of the object: `tell` runs on the GUI thread, at once for a registry call made there,
// queued to it for one made elsewhere (dropped once the object is gone). Damage met before is
// told at once. Made and destroyed on the GUI thread, after the QApplication.
class ScopedDamageTeller {
  public:
    explicit ScopedDamageTeller(std::function<void(const QString& message)> tell);
    ~ScopedDamageTeller();
    ScopedDamageTeller(const ScopedDamageTeller&) = delete;
    ScopedDamageTeller& operator=(const ScopedDamageTeller&) = delete;

  private:
    // Whether the teller is still given; read and written on the GUI thread only.
    std::shared_ptr<bool> m_given;
};

}  // namespace controls
