# A Tk entry for the typing tests: prints "line <HEX>" (the entry's text,
# UTF-8 in hex) for every Return, then empties the entry.
wm title . [lindex $argv 0]
entry .e -width 60
pack .e
focus .e
bind .e <Return> {
  puts "line [string toupper [binary encode hex [encoding convertto utf-8 [.e get]]]]"
  flush stdout
  .e delete 0 end
}
