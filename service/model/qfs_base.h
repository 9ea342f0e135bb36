#pragma once

// An importer of one record of the older document format. The importers themselves come with
// the older-format machinery; a device object only creates one for its record and hands it to
// ImportFromOld.
class CQfsBase {
  public:
    virtual ~CQfsBase() = default;
};
