# gnuplot -e "datafile='...'; output='...png'" cpu-vs-rate.gp
# Columns: rate, then median, min and max for dashmere, plain-qt and floor.
set terminal pngcairo size 900,560 font "DejaVu Sans,11"
set output output
set title "CPU of the program plus the X server, against datagram rate"
set xlabel "datagrams per second (0: idle, nothing arriving)"
set ylabel "% of one core (median, bars: min-max)"
set key top left
set grid
set xrange [-10:*]
set yrange [0:*]
plot datafile using 1:2:3:4 with yerrorlines lw 2 pt 7 title "Dashmere", \
     datafile using 1:5:6:7 with yerrorlines lw 2 pt 5 title "plain Qt port", \
     datafile using 1:8:9:10 with yerrorlines lw 2 pt 9 title "floor (no window)"
