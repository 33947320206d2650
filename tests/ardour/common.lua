-- Pieces the Lantern scripts share (presets.lua, program_pairs.lua, userpreset.lua, automation.lua,
-- gui.lua): loaded with dofile, it returns a table of helpers. Needs luasession's globals
-- (Session, AudioEngine, ARDOUR).

local M = {}
local failed = false

-- Ardour's print goes through std::cout, which shares C's stdout: flush it, so that a log ends
-- where the process died or hung.
function M.say (text)
	print (text)
	io.stdout:flush ()
end

function M.check (cond, what)
	if not cond then
		M.say ("FAIL: " .. what)
		failed = true
	end
	return cond
end

function M.fatal (cond, what)
	if not cond then
		-- An error, not os.exit: exit() with the engine still running lets Ardour's engine thread
		-- read what the exit handlers already freed; an error closes the session first.
		error ("FAIL: " .. what, 2)
	end
end

-- A MIDI track named `name` with Lantern on it; `notes` puts the note generator
-- (lantern_notes.lua in the scripts folder) ahead of it.
function M.add_lantern (name, notes)
	local midi_in   = ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1)
	local audio_out = ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2)
	local track
	for t in Session:new_midi_track (midi_in, audio_out, false, ARDOUR.PluginInfo (), nil, nil, 1, name,
	                                 ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):iter () do
		track = t
	end
	M.fatal (track, "MIDI track " .. name)
	local index = 0
	if notes then
		local gen = ARDOUR.LuaAPI.new_luaproc (Session, "Lantern Test Notes")
		M.fatal (not gen:isnil (), "note generator (is lantern_notes.lua in the scripts folder?)")
		M.fatal (track:add_processor_by_index (gen, 0, nil, true) == 0, "add note generator")
		index = 1
	end
	local proc = ARDOUR.LuaAPI.new_plugin (Session, "Lantern", ARDOUR.PluginType.VST3, "")
	M.fatal (not proc:isnil (), "Lantern VST3")
	M.fatal (track:add_processor_by_index (proc, index, nil, true) == 0, "add Lantern")
	local inst = { track = track, proc = proc, plugin = proc:to_plugininsert ():plugin (0) }
	inst.programs, inst.n_programs = M.programs (inst)
	return inst
end

-- Factory programs, as Ardour lists them: VST3-P:<class id>:<index>, indexed from 0 here like the
-- program numbers, and their count. Ardour only takes a program on an instance whose list it has
-- read (its preset menu does that first).
function M.programs (inst)
	local id = inst.plugin:unique_id ()
	local list = {}
	local n = 0
	while true do
		local pr = inst.plugin:preset_by_uri (string.format ("VST3-P:%s:%04d", id, n))
		if pr == nil or pr.uri == "" or pr.label == "" then break end
		list[n] = pr
		n = n + 1
	end
	M.fatal (n > 2, "factory programs")
	return list, n
end

-- Chooses a preset or program as Ardour's preset box does; returns how long the call took (us).
function M.choose (inst, pr)
	local start = ARDOUR.LuaAPI.monotonic_time ()
	M.check (inst.plugin:load_preset (pr), "load_preset \"" .. pr.label .. "\" returned false")
	return ARDOUR.LuaAPI.monotonic_time () - start
end

-- Every input control as Ardour's generic view reads it after a preset loads.
function M.parameters (inst)
	local values = {}
	local plugin = inst.plugin
	for i = 0, plugin:parameter_count () - 1 do
		if plugin:parameter_is_input (i) and plugin:parameter_is_control (i) then
			values[i] = ARDOUR.LuaAPI.get_processor_param (inst.proc, i, false)
		end
	end
	return values
end

-- Which controls differ from `want`, each named with its values; `other` (named `other_name`)
-- tells those that hold its value instead.
function M.compare (inst, have, want, other, other_name)
	local differing, total, held, shown = 0, 0, 0, {}
	for k, v in pairs (want) do
		total = total + 1
		if math.abs (have[k] - v) > 1e-6 then
			differing = differing + 1
			local is_other = other and math.abs (have[k] - other[k]) <= 1e-6
			if is_other then held = held + 1 end
			shown[#shown + 1] = string.format ("%s %.6g for %.6g%s", inst.plugin:parameter_label (k), have[k], v,
			                                   is_other and (" (" .. other_name .. ")") or "")
		end
	end
	local text = string.format ("%d of %d controls differ%s", differing, total,
	                            other and string.format (" (%d hold %s's value)", held, other_name) or "")
	if #shown > 0 then text = text .. ": " .. table.concat (shown, ", ") end
	return differing, text
end

-- The input control a plug-in labels `label`.
function M.control_index (plugin, label)
	for i = 0, plugin:parameter_count () - 1 do
		if plugin:parameter_is_input (i) and plugin:parameter_is_control (i) and plugin:parameter_label (i) == label then
			return i
		end
	end
	M.fatal (false, "control " .. label)
end

-- A plug-in control's automation control and its lane.
function M.lane (proc, index)
	local ac = proc:to_automatable ():automation_control (Evoral.Parameter (ARDOUR.AutomationType.PluginAutomation, 0, index), false)
	M.fatal (not ac:isnil (), "automation control " .. index)
	return ac, ac:alist ()
end

-- A lane's events, copied out.
function M.events (al)
	local list = {}
	for e in al:events ():iter () do
		list[#list + 1] = { when = e.when:samples (), value = e.value }
	end
	return list
end

-- A lane as states.py compares it: the runs of events holding one preset's value each (`name`
-- tells it from a value) that start before a choice made at transport sample `at`, and those from
-- it on; then every event for the reader. A touch is written at the audible sample, up to a block
-- before the transport's; how much later an edit or Ardour's automation watch writes depends on
-- how long the choice took, so only the order tells.
function M.lane_text (events, name, at)
	local block = Session:get_block_size ()
	local rate = Session:nominal_sample_rate ()
	local before, from, listed = {}, {}, {}
	local last
	for _, e in ipairs (events) do
		local key = name (e.value)
		if key ~= last then
			local runs = e.when < at - block and before or from
			runs[#runs + 1] = key
			last = key
		end
		listed[#listed + 1] = string.format ("%s %+.0f", key, (e.when - at) * 1000 / rate)
	end
	local function text (list) return #list > 0 and table.concat (list, ", ") or "nothing" end
	return string.format ("%s before the choice; %s from it on (events, ms from the choice: %s)",
	                      text (before), text (from), text (listed))
end

-- Names the presets A, B and C of `flavour` (Lantern or ACE) and their values of the automated
-- control, for states.py.
function M.say_presets (flavour, names, values)
	M.say (string.format ("PRESETS %s: A \"%s\" %.6g, B \"%s\" %.6g, lane at C \"%s\" %.6g", flavour,
	                      names.A, values.A, names.B, values.B, names.C, values.C))
end

function M.same_events (a, b)
	if #a ~= #b then return false end
	for k = 1, #a do
		if a[k].when ~= b[k].when or math.abs (a[k].value - b[k].value) > 1e-9 then return false end
	end
	return true
end

function M.roll ()
	Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
	M.run_for (Session:nominal_sample_rate () / 2)
	M.fatal (Session:transport_rolling (), "transport rolls")
end

-- Lets the engine process `samples` samples, counted by the engine itself. The bound on the polls
-- only turns a stalled engine into a message.
function M.run_for (samples)
	local start = AudioEngine:processed_samples ()
	local polls = 0
	while AudioEngine:processed_samples () - start < samples do
		M.fatal (polls < 2000, "the engine stopped processing")
		ARDOUR.LuaAPI.usleep (5000)
		polls = polls + 1
	end
end

-- Saves the session, or with a name a snapshot of it beside (run.sh reads the plug-in states).
function M.save (snapshot)
	M.check (Session:save_state (snapshot or "", false, false, false, false, false) == 0, "save the session")
end

-- Stops, saves (see save), lets the instances go and reports.
function M.finish (snapshot)
	Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
	M.run_for (Session:nominal_sample_rate () / 2)
	M.save (snapshot)
	collectgarbage ()
	if failed then error ("FAIL: see above", 0) end
	M.say ("DONE")
end

return M
