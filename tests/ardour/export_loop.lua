-- Headless export loop: a session with one MIDI track that plays Lantern (VST3), exported with
-- SimpleExport several times in one process. Run through run.sh, which sets up the scratch home.
--
-- ardour7-lua export_loop.lua <work-dir> [exports] [seconds] [instrument] [notes]
--   instrument: "lantern" (default), "reasonable" (Ardour's own LV2 synth, to compare), "none",
--               "no-track" (an empty session: only the master bus is exported)
--   notes: "on" (default: the note generator plays ahead of the instrument), "off"

local dir        = arg[1] or error ("usage: export_loop.lua <work-dir> [exports] [seconds] [instrument] [notes]")
local exports    = tonumber (arg[2] or "3")
local seconds    = tonumber (arg[3] or "4")
local instrument = arg[4] or "lantern"
local with_notes = (arg[5] or "on") == "on"
local rate       = 48000
local wav_preset = "75969a1c-3133-4694-864b-a1fa50e43348" -- "WAV @ session-rate", shipped with Ardour

-- Ardour's print goes through std::cout, which shares C's stdout: flush it, so that a log ends
-- where the process died or hung.
local function say (text)
	print (text)
	io.stdout:flush ()
end

local function check (cond, what)
	if not cond then
		-- An error, not os.exit: exit() with the engine still running lets Ardour's engine thread
		-- read what the exit handlers already freed; an error closes the session first.
		error ("FAIL: " .. what, 2)
	end
end

check (create_session (dir .. "/session", "lantern", rate), "create session")

local track
if instrument ~= "no-track" then
	local midi_in   = ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1)
	local audio_out = ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2)
	for t in Session:new_midi_track (midi_in, audio_out, false, ARDOUR.PluginInfo (), nil, nil, 1, "Synth",
	                                 ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):iter () do
		track = t
	end
	check (track, "new MIDI track")
end

-- The notes come from a small Lua processor ahead of the instrument (lantern_notes.lua).
local notes
if with_notes and track then
	notes = ARDOUR.LuaAPI.new_luaproc (Session, "Lantern Test Notes")
	check (not notes:isnil (), "note generator (is lantern_notes.lua in the scripts folder?)")
	check (track:add_processor_by_index (notes, 0, nil, true) == 0, "add note generator")
end

local synth
if instrument == "lantern" then
	synth = ARDOUR.LuaAPI.new_plugin (Session, "Lantern", ARDOUR.PluginType.VST3, "")
elseif instrument == "reasonable" then
	synth = ARDOUR.LuaAPI.new_plugin (Session, "https://community.ardour.org/node/7596", ARDOUR.PluginType.LV2, "")
end
if instrument ~= "none" and instrument ~= "no-track" then
	check (synth and not synth:isnil (), "instrument " .. instrument)
	check (track:add_processor_by_index (synth, 1, nil, true) == 0, "add instrument")
end

for i = 1, exports do
	local e = Session:simple_export ()
	e:set_name (string.format ("take%02d", i))
	e:set_folder (dir .. "/export")
	e:set_range (0, seconds * rate)
	check (e:set_preset (wav_preset), "export preset")
	check (e:check_outputs (), "export outputs")
	check (e:run_export (), "export " .. i)
	e = nil
	collectgarbage ()
	say (string.format ("exported take%02d", i))
end

check (Session:save_state (""), "save")
synth = nil
notes = nil
track = nil
collectgarbage ()
say ("DONE")
