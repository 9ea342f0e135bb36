#pragma once

namespace locator {

// What the USB locator starts on its first Active true: a watch that reports units through the
// locator. Start runs once, on the caller's thread; the first reports come inside it.
class UsbUnitWatch {
  public:
    virtual ~UsbUnitWatch() = default;
    virtual void Start() = 0;
};

}  // namespace locator
