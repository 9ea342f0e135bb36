-- The rows the console ships: device types and microphone categories, a few devices of the
-- maker (read only), one event message per code the console logs, and the settings.

INSERT INTO DEVICE_TYPES (dt_type, dt_name, dt_file_based) VALUES
    (1, 'Microphone', 0),
    (2, 'DVD/CD Player', 0),
    (3, 'Video Codec', 0),
    (4, 'VCR', 0),
    (5, 'Sound Card', 0),
    (6, 'Amplifier', 0);

INSERT INTO DEVICE_SUBTYPES (ds_subtype, ds_name, ds_type) VALUES
    (1, 'Boundary', 1),
    (2, 'Gooseneck', 1),
    (3, 'Push-to-talk', 1),
    (4, 'Lavalier', 1),
    (5, 'Ceiling', 1);

INSERT INTO DEVICE_PROPERTIES (dp_readonly, dp_type, dp_subtype, dp_name, dp_manufacturer,
    dp_model, dp_price, dp_phantom_power, dp_ptt_mode, dp_ptt_threshold, dp_gain_use1,
    dp_gain_fine1, dp_gain_course1, dp_gain_use3, dp_gain_fine3, dp_gain_course3) VALUES
    (1, 1, 1, 'Table Boundary', 'Tessaryn', 'TB-10', 0, 1, 0, 0, 1, 0, 35, 1, 4, 41),
    (1, 1, 2, 'Gooseneck 18in', 'Tessaryn', 'GN-18', 0, 1, 0, 0, 1, -2, 28, 1, 2, 35),
    (1, 1, 3, 'Delegate PTT', 'Tessaryn', 'DP-2', 0, 1, 1, -30, 1, 0, 28, 0, 0, 0);

INSERT INTO DEVICE_PROPERTIES (dp_readonly, dp_type, dp_subtype, dp_name, dp_manufacturer,
    dp_model, dp_price, dp_input_gain, dp_output_gain, dp_stereo_input, dp_stereo_output,
    dp_channels) VALUES
    (1, 2, 0, 'Disc Player', 'Tessaryn', 'DC-1', 0, 0, 0, 1, 0, 0),
    (1, 3, 0, 'Room Codec', 'Tessaryn', 'RC-5', 0, -6, 0, 1, 1, 0),
    (1, 6, 0, 'Zone Amplifier', 'Tessaryn', 'ZA-4', 0, 0, -3, 0, 0, 4);

INSERT INTO EventMessage (EventCode, Title, ExtraMessage) VALUES
    (1, 'Connected', 'The console connected to the site.'),
    (3, 'Connection failed', 'The site could not be reached at its address.'),
    (4, 'Access denied', 'The login was accepted, but its access level does not allow configuration.'),
    (5, 'Login failed', 'The units refused the user name or password.'),
    (-1, 'No response', 'A unit did not answer a request in time.'),
    (-105, 'No site object', 'The connection has no site to report to.'),
    (-106, 'Packet time-out', 'A unit did not answer a packet after every retry.'),
    (-107, 'Cancelled', 'The operation was cancelled.'),
    (-108, 'Device error', 'A unit reported an error.'),
    (-109, 'Critical error', 'The connection met an error it cannot recover from.'),
    (-110, 'Data error', 'Data from a unit could not be read.'),
    (-111, 'Remote disconnect', 'The unit closed the connection or stopped answering.'),
    (-112, 'Disconnect for firmware', 'The unit closed the connection to load new firmware.'),
    (-113, 'Adaptive reference', 'A microphone''s adaptive reference could not be set.'),
    (100, 'Program error', 'An action of the console failed; the message names the action and the error.'),
    (101, 'Settings set aside', 'The console''s stored settings could not be read: the file was kept aside (its name is in the details) and the settings start anew.'),
    (102, 'Events not logged', 'Another program held the database while more events came than are kept for it; the message says how many were dropped.');

INSERT INTO SYSTEM_SETTINGS (Name, AsString) VALUES
    ('DefaultUser', 'hodrevan'),
    ('DefaultPassword', 'tulmaris');
