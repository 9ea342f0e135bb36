-- The console's database: settings, the audio-visual device library and the event log. Each
-- statement ends with a semicolon at the end of a line.

CREATE TABLE SYSTEM_SETTINGS (
    Name TEXT NOT NULL PRIMARY KEY,
    AsBoolean INTEGER,
    AsString TEXT,
    AsFloat REAL,
    AsMemo TEXT,
    AsDateTime TEXT,
    AsInteger INTEGER
);

CREATE TABLE DEVICE_TYPES (
    dt_type INTEGER NOT NULL PRIMARY KEY,
    dt_name TEXT NOT NULL,
    dt_file_based INTEGER
);

CREATE TABLE DEVICE_SUBTYPES (
    ds_subtype INTEGER NOT NULL,
    ds_name TEXT NOT NULL,
    ds_type INTEGER NOT NULL,
    PRIMARY KEY (ds_type, ds_subtype)
);

CREATE TABLE DEVICE_PROPERTIES (
    dp_id INTEGER PRIMARY KEY AUTOINCREMENT,
    dp_readonly INTEGER NOT NULL DEFAULT 0,
    dp_type INTEGER NOT NULL,
    dp_subtype INTEGER NOT NULL DEFAULT 0,
    dp_name TEXT NOT NULL,
    dp_manufacturer TEXT,
    dp_model TEXT,
    dp_price REAL,
    dp_input_gain REAL,
    dp_coarse_gain REAL,
    dp_fine_gain REAL,
    dp_output_gain REAL,
    dp_stereo_input INTEGER,
    dp_stereo_output INTEGER,
    dp_channels INTEGER,
    dp_use_filter1 INTEGER,
    dp_filter1_type INTEGER,
    dp_filter1_frequency REAL,
    dp_filter1_gain REAL,
    dp_filter1_bandwidth REAL,
    dp_use_filter2 INTEGER,
    dp_filter2_type INTEGER,
    dp_filter2_frequency REAL,
    dp_filter2_gain REAL,
    dp_filter2_bandwidth REAL,
    dp_use_filter3 INTEGER,
    dp_filter3_type INTEGER,
    dp_filter3_frequency REAL,
    dp_filter3_gain REAL,
    dp_filter3_bandwidth REAL,
    dp_use_filter4 INTEGER,
    dp_filter4_type INTEGER,
    dp_filter4_frequency REAL,
    dp_filter4_gain REAL,
    dp_filter4_bandwidth REAL,
    dp_mic_offset1 REAL,
    dp_mic_offset2 REAL,
    dp_mic_offset3 REAL,
    dp_ceiling_to_table_distance INTEGER,
    dp_phantom_power INTEGER,
    dp_ptt_mode INTEGER,
    dp_ptt_threshold INTEGER,
    dp_gain_use1 INTEGER,
    dp_gain_fine1 INTEGER,
    dp_gain_course1 INTEGER,
    dp_gain_use3 INTEGER,
    dp_gain_fine3 INTEGER,
    dp_gain_course3 INTEGER,
    dp_gain_use6 INTEGER,
    dp_gain_fine6 INTEGER,
    dp_gain_course6 INTEGER,
    dp_gain_use9 INTEGER,
    dp_gain_fine9 INTEGER,
    dp_gain_course9 INTEGER
);

CREATE INDEX idx_type_name ON DEVICE_PROPERTIES (dp_type, dp_name);

CREATE INDEX idx_type_subtype ON DEVICE_PROPERTIES (dp_type, dp_subtype);

CREATE TABLE EventMessage (
    EventCode INTEGER NOT NULL PRIMARY KEY,
    Title TEXT,
    ExtraMessage TEXT
);

CREATE TABLE Log (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    Timestamp TEXT NOT NULL,
    Message TEXT,
    EventCode INTEGER,
    SourceCode INTEGER,
    ExtraData TEXT
);

CREATE INDEX idx_log_timestamp ON Log (Timestamp);
