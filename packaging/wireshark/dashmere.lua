-- Dashmere's dashboard datagram, field by field: the columns of dashmere-decode's
-- CSV, with the same names, types and units. UDP port 40000; any other port
-- through Decode As.

local dashmere = Proto("dashmere", "Dashmere dashboard datagram")

local DATAGRAM_LENGTH = 92

-- The twelve marks in the window's order, each with its caption and its bit.
local marks = {
    { "headlights", "Headlights", 0x0020 },
    { "pit_limiter", "Pit limiter", 0x0008 },
    { "full_beam", "Full beam", 0x0002 },
    { "shift_light", "Shift light", 0x0001 },
    { "handbrake", "Handbrake", 0x0004 },
    { "traction_control", "Traction control", 0x0010 },
    { "signal_left", "Signal left", 0x0040 },
    { "signal_right", "Signal right", 0x0080 },
    { "red_line", "Red line", 0x0100 },
    { "oil_warning", "Oil warning", 0x0200 },
    { "km", "KM", 0x4000 },
    { "bar", "BAR", 0x8000 },
}

-- The nine reals: offset, field name, display name, factor to the readout's unit
-- (nil: shown as received, a single-precision value).
local reals = {
    { 12, "speed_kmh", "Speed (km/h)", 3.6 },
    { 16, "rpm", "Engine revolutions (rpm)", nil },
    { 20, "turbo_bar", "Turbo pressure (bar)", nil },
    { 28, "fuel_percent", "Fuel (%)", 100.0 },
    { 24, "engine_temp_c", "Engine temperature (°C)", nil },
    { 32, "oil_pressure_bar", "Oil pressure (bar)", nil },
    { 48, "throttle_percent", "Throttle (%)", 100.0 },
    { 52, "brake_percent", "Brake (%)", 100.0 },
    { 56, "clutch_percent", "Clutch (%)", 100.0 },
}

local fields = {
    time_ms = ProtoField.int32("dashmere.time_ms", "Time stamp (ms)", base.DEC),
    car = ProtoField.string("dashmere.car", "Car"),
    flags = ProtoField.uint16("dashmere.flags", "Flags", base.HEX),
    gear = ProtoField.uint8("dashmere.gear", "Gear", base.DEC),
}
for _, mark in ipairs(marks) do
    fields[mark[1]] = ProtoField.bool("dashmere.flags." .. mark[1], mark[2], 16, nil, mark[3])
end
for _, real in ipairs(reals) do
    local name = "dashmere." .. real[2]
    -- A converted value is computed in double precision, as the window does.
    fields[real[2]] = real[4] and ProtoField.double(name, real[3]) or ProtoField.float(name, real[3])
end
local field_list = {}
for _, field in pairs(fields) do
    field_list[#field_list + 1] = field
end
dashmere.fields = field_list

local expert_length = ProtoExpert.new("dashmere.length", "Not a 92-byte datagram: the window ignores it",
    expert.group.MALFORMED, expert.severity.WARN)
local expert_identifier = ProtoExpert.new("dashmere.identifier",
    "96 bytes: the sender appends a 4-byte identifier; the window takes only 92-byte datagrams and ignores it",
    expert.group.PROTOCOL, expert.severity.WARN)
dashmere.experts = { expert_length, expert_identifier }

function dashmere.dissector(buffer, pinfo, tree)
    -- The window takes what is sent to its port, as dashmere-decode does; a datagram
    -- sent from the port to another is left to others.
    if pinfo.match_uint ~= pinfo.dst_port then
        return 0
    end
    local length = buffer:len()
    pinfo.cols.protocol = "DASHMERE"
    local root = tree:add(dashmere, buffer(), "Dashmere dashboard datagram")
    if length ~= DATAGRAM_LENGTH then
        if length == DATAGRAM_LENGTH + 4 then
            root:add_proto_expert_info(expert_identifier)
        else
            root:add_proto_expert_info(expert_length,
                "Not a 92-byte datagram (" .. length .. " bytes): the window ignores it")
        end
        pinfo.cols.info = length .. " bytes, ignored by the window"
        return length
    end

    root:add_le(fields.time_ms, buffer(0, 4))
    -- The name ends at the first zero byte; each byte is the character of its code.
    local car_length = 0
    while car_length < 4 and buffer(4 + car_length, 1):uint() ~= 0 do
        car_length = car_length + 1
    end
    local car_range = buffer(4, car_length)
    root:add_packet_field(fields.car, car_range, ENC_ISO_8859_1)
    local car = car_range:string(ENC_ISO_8859_1)
    local flags_tree = root:add_le(fields.flags, buffer(8, 2))
    for _, mark in ipairs(marks) do
        flags_tree:add_le(fields[mark[1]], buffer(8, 2))
    end
    root:add(fields.gear, buffer(10, 1))
    for _, real in ipairs(reals) do
        local range = buffer(real[1], 4)
        if real[4] then
            root:add(fields[real[2]], range, range:le_float() * real[4])
        else
            root:add_le(fields[real[2]], range)
        end
    end
    pinfo.cols.info = string.format("Time %d ms, car %s, gear %d", buffer(0, 4):le_int(), car,
        buffer(10, 1):uint())
    return length
end

DissectorTable.get("udp.port"):add(40000, dashmere)
