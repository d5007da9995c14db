-- Headless Ardour (ardour7-lua, dummy back-end): a MIDI track with Crumbotron
-- (LV2), its controls listed, Filter Cutoff automated, a held note recorded
-- onto an audio track, the session saved. PHASE=create builds the session in
-- SESSION_DIR, PHASE=reopen loads it and records again. Run by ardour-check.sh.
local URI = "https://tallowmere-labs.example/plugins/crumbotron"
local dir = os.getenv ("SESSION_DIR")
local phase = os.getenv ("PHASE")   -- "create" or "reopen"

assert (AudioEngine:set_backend ("None (Dummy)", "", ""))

local s
if phase == "create" then
    s = create_session (dir, "crumb", 48000)
else
    s = load_session (dir, "crumb")
end
assert (s, "no session")

local function find_route (name)
    for r in s:get_routes ():iter () do
        if r:name () == name then return r end
    end
end

local synth, rec
if phase == "create" then
    local midi = ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1)
    local stereo = ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2)
    local tl = s:new_midi_track (midi, stereo, false, ARDOUR.PluginInfo (), nil, nil, 1, "synth",
                                 ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
    synth = tl:front ()
    local proc = ARDOUR.LuaAPI.new_plugin (s, URI, ARDOUR.PluginType.LV2, "")
    assert (not proc:isnil (), "Crumbotron not found")
    assert (synth:add_processor_by_index (proc, 0, nil, true) == 0)
    local al = s:new_audio_track (2, 2, nil, 1, "rec", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
    rec = al:front ()
else
    synth = find_route ("synth")
    rec = find_route ("rec")
end
assert (synth and rec)

local proc = synth:nth_plugin (0)
local plug = proc:to_insert ():plugin (0)
print ("plugin", plug:name (), plug:unique_id ())

-- The controls as Ardour lists them: label, range, default, current value
-- (the value of the control Ardour shows, automates and saves).
local control = {}
for j = 0, plug:parameter_count () - 1 do
    if plug:parameter_is_input (j) and plug:parameter_is_control (j) then
        local _, t = plug:get_parameter_descriptor (j, ARDOUR.ParameterDescriptor ())
        local pd = t[2]
        local ac = proc:to_insert ():to_automatable ():automation_control (Evoral.Parameter (ARDOUR.AutomationType.PluginAutomation, 0, j), false)
        print (string.format ("port %2d %-14s range %g..%g default %g toggled %-5s value %g automatable %s",
                              j, pd.label, pd.lower, pd.upper, pd.normal, tostring (pd.toggled),
                              ac:isnil () and -1 or ac:get_value (), tostring (not ac:isnil ())))
        control[pd.label] = ac
    end
end

local rate = s:nominal_sample_rate ()
local function at (seconds) return Temporal.timepos_t (math.floor (seconds * rate)) end

if phase == "create" then
    -- A sound to keep: tune up an octave, some resonance.
    control["Master Tune"]:set_value (0.5, PBD.GroupControlDisposition.NoGroup)
    control["Resonance"]:set_value (0.6, PBD.GroupControlDisposition.NoGroup)

    -- Filter Cutoff automation: nearly shut for two seconds, then wide open.
    local al = control["Filter Cutoff"]:alist ()
    al:add (at (0.0), 0.05, false, false)
    al:add (at (2.0), 0.05, false, false)
    al:add (at (2.01), 1.0, false, false)
    al:add (at (4.0), 1.0, false, false)
    control["Filter Cutoff"]:set_automation_state (ARDOUR.AutoState.Play)

    -- The recording track hears the synth.
    rec:input ():disconnect_all (nil)
    for c = 0, 1 do
        rec:input ():connect (rec:input ():nth (c), synth:output ():nth (c):name (), nil)
    end
end

print ("Filter Cutoff automation state (Play is " .. ARDOUR.AutoState.Play .. ")", control["Filter Cutoff"]:automation_state (),
       "points", control["Filter Cutoff"]:alist ():size ())

-- Record a held note: the synth listens to its input, the recorder records.
local mt = synth:to_track ():to_midi_track ()
synth:to_track ():monitoring_control ():set_value (ARDOUR.MonitorChoice.MonitorInput, PBD.GroupControlDisposition.NoGroup)
rec:to_track ():rec_enable_control ():set_value (1, PBD.GroupControlDisposition.NoGroup)
s:goto_start (false)
ARDOUR.LuaAPI.usleep (300000)
s:maybe_enable_record (false)
s:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep (200000)

local function send (bytes)
    local parser = ARDOUR.RawMidiParser ()
    for _, b in ipairs (bytes) do
        if parser:process_byte (b) then
            mt:write_immediate_event (Evoral.EventType.MIDI_EVENT, parser:buffer_size (), parser:midi_buffer ())
        end
    end
end
send ({ 0x90, 45, 110 })
ARDOUR.LuaAPI.usleep (4200000)
send ({ 0x80, 45, 0 })
ARDOUR.LuaAPI.usleep (300000)
s:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep (500000)
s:disable_record (false, false)
rec:to_track ():rec_enable_control ():set_value (0, PBD.GroupControlDisposition.NoGroup)
ARDOUR.LuaAPI.usleep (300000)

print ("saved", s:save_state ("", false, false, false, false, false))
close_session ()
