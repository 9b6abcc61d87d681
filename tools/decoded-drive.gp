# gnuplot -e "datafile='drive.csv'; output='decoded-drive.png'" tools/decoded-drive.gp
# A drive decoded by dashmere-decode, against the seconds since its first datagram:
# speed, engine revolutions, and the throttle and brake pedals. Columns by name,
# from the CSV header.
set terminal pngcairo size 980,720 font "DejaVu Sans,11"
set output output
set datafile separator ","
set key autotitle columnhead
set grid
set multiplot layout 3,1 title "A dashmere-feed drive, decoded by dashmere-decode"
set lmargin 10
set format x ""
set key top left
set ylabel "km/h"
plot datafile using "seconds":"speed_kmh" with lines lw 2 lc rgb "#1f77b4" title "speed_kmh" noenhanced
set ylabel "rpm"
plot datafile using "seconds":"rpm" with lines lw 2 lc rgb "#d62728" title "rpm" noenhanced
set format x "%g"
set xlabel "seconds since the first datagram"
set ylabel "%"
set yrange [-5:135]
set key top right horizontal
plot datafile using "seconds":"throttle_percent" with lines lw 2 lc rgb "#2ca02c" title "throttle_percent" noenhanced, \
     datafile using "seconds":"brake_percent" with lines lw 2 lc rgb "#9467bd" title "brake_percent" noenhanced
unset multiplot
