#pragma once

#include <QString>

namespace veltu {

// A host window's store of a user control's design properties.
class PropertyStore {
 public:
  virtual ~PropertyStore() = default;
  // The stored value of key, or defaultValue when the store does not hold it.
  virtual QString ReadProperty(const QString& key, const QString& defaultValue) const = 0;
  virtual void WriteProperty(const QString& key, const QString& value,
                             const QString& defaultValue) = 0;
};

}  // namespace veltu
