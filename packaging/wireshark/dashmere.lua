-- Dashmere's dashboard datagram, field by field: the columns of dashmere-decode's
-- CSV, with the same types and units, and each value's text as the CSV writes it.
-- A field is named after its column: dashmere.speed_kmh is the column speed_kmh.
-- The twelve marks, whose columns are named by their captions, are the bits under
-- dashmere.flags, each shown by its caption and named by it in lower case with
-- '_' for a space: the column "Pit limiter" is dashmere.flags.pit_limiter. UDP
-- port 40000; any other port through Decode As.

local dashmere = Proto("dashmere", "Dashmere dashboard datagram")

local DATAGRAM_LENGTH = 92

-- The twelve marks in the window's order: field name, caption (the CSV column), bit.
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
    flags = ProtoField.uint16("dashmere.flags", "Flags", base.DEC),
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
local expert_cut = ProtoExpert.new("dashmere.cut", "Cut short in the capture",
    expert.group.UNDECODED, expert.severity.WARN)
local expert_ipv6 = ProtoExpert.new("dashmere.ipv6",
    "Over IPv6: the window listens on IPv4 only and never hears it",
    expert.group.PROTOCOL, expert.severity.WARN)
dashmere.experts = { expert_length, expert_identifier, expert_cut, expert_ipv6 }

-- The innermost network layer's version: 6 for UDP over IPv6 (whose dissector
-- gives ip.version too).
local ip_version = Field.new("ip.version")
local function over_ipv6()
    local versions = { ip_version() }
    local last = versions[#versions]
    return last ~= nil and last.value == 6
end

-- A double rounded to single precision, as a float field holds it.
local to_single
if string.pack then
    to_single = function(value) return (string.unpack("<f", string.pack("<f", value))) end
else
    to_single = function(value) return (Struct.unpack("<f", Struct.pack("<f", value))) end
end

-- A real as dashmere-decode writes it: the fewest significant digits that read back
-- to the same value of its own type (single precision when `single`), in fixed or
-- scientific notation, whichever is shorter (fixed on a tie); an integer in fixed
-- notation is written exactly.
local function csv_real(value, single)
    if value ~= value then
        return "nan"
    elseif value == math.huge then
        return "inf"
    elseif value == -math.huge then
        return "-inf"
    end
    local scientific
    for digits = 1, 17 do
        scientific = string.format("%." .. (digits - 1) .. "e", value)
        local back = tonumber(scientific)
        if (single and to_single(back) or back) == value then
            break
        end
    end
    local sign, lead, rest, exponent = scientific:match("^(-?)(%d)%.?(%d*)e([-+]%d+)$")
    local all, power = lead .. rest, tonumber(exponent)
    local fixed
    if power >= #all - 1 then
        fixed = string.format("%.0f", value)
    elseif power >= 0 then
        fixed = sign .. all:sub(1, power + 1) .. "." .. all:sub(power + 2)
    else
        fixed = sign .. "0." .. string.rep("0", -power - 1) .. all
    end
    return #fixed <= #scientific and fixed or scientific
end

function dashmere.dissector(buffer, pinfo, tree)
    -- The window takes what is sent to its port, as dashmere-decode does; a datagram
    -- sent from the port to another is left to others.
    if pinfo.match_uint ~= pinfo.dst_port then
        return 0
    end
    -- The datagram's length as sent; a capture's snapshot length may have kept less.
    local length = buffer:reported_len()
    local captured = buffer:len()
    pinfo.cols.protocol = "DASHMERE"
    local root = tree:add(dashmere, buffer(), "Dashmere dashboard datagram")
    local info = ""
    if captured < length then
        root:add_proto_expert_info(expert_cut, "Cut short in the capture: it holds " .. captured
            .. " of the datagram's " .. length .. " bytes")
        info = ", " .. captured .. " of them captured"
    end
    if length ~= DATAGRAM_LENGTH then
        if length == DATAGRAM_LENGTH + 4 then
            root:add_proto_expert_info(expert_identifier)
        else
            root:add_proto_expert_info(expert_length,
                "Not a 92-byte datagram (" .. length .. " bytes): the window ignores it")
        end
        pinfo.cols.info = length .. " bytes" .. info .. ", ignored by the window"
        return captured
    end
    if captured < length then
        pinfo.cols.info = length .. " bytes" .. info .. ": too few to show"
        return captured
    end
    if over_ipv6() then
        root:add_proto_expert_info(expert_ipv6)
        info = "over IPv6, never heard by the window: "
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
    -- Decimal, as the CSV has it; the bits are the marks below.
    local flags_tree = root:add_le(fields.flags, buffer(8, 2))
    for _, mark in ipairs(marks) do
        flags_tree:add_le(fields[mark[1]], buffer(8, 2))
    end
    root:add(fields.gear, buffer(10, 1))
    for _, real in ipairs(reals) do
        local range = buffer(real[1], 4)
        local item, text
        if real[4] then
            local value = range:le_float() * real[4]
            item, text = root:add(fields[real[2]], range, value), csv_real(value, false)
        else
            item, text = root:add_le(fields[real[2]], range), csv_real(range:le_float(), true)
        end
        item:set_text(real[3] .. ": " .. text)
    end
    pinfo.cols.info = info .. string.format("Time %d ms, car %s, gear %d", buffer(0, 4):le_int(),
        car, buffer(10, 1):uint())
    return length
end

DissectorTable.get("udp.port"):add(40000, dashmere)
