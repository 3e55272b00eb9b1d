// 8-bit up/down counter with asynchronous reset to a non-zero value, enable and a
// synchronous load, plus a few flags computed from the count.
module counter (
    input            clk,
    input            rst,
    input            en,
    input            up,
    input            load,
    input      [7:0] din,
    output reg [7:0] count,
    output           at_max,
    output           at_zero,
    output     [3:0] nibble_sum
);
  always @(posedge clk or posedge rst)
    if (rst)
      count <= 8'h05;
    else if (load)
      count <= din;
    else if (en)
      count <= up ? count + 8'd1 : count - 8'd1;

  assign at_max = &count;
  assign at_zero = ~|count;
  assign nibble_sum = count[7:4] + count[3:0];
endmodule
